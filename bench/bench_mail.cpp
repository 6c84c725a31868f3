// Ticket mails: rendering the shipped template with its QR code for one guest, and sending 100
// mails to the loopback SMTP server (STARTTLS, verified against the test CA, with a login).

#include "bench_support.h"

#include "common/event_services_fake.h"
#include "common/mail_test_servers.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_list.h"
#include "foundation/logger.h"
#include "foundation/shell_services.h"
#include "plan/guest.h"
#include "server/mail_config.h"
#include "server/mail_template.h"
#include "server/secret_store.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace qv;

namespace {

// Times rendering a ticket mail and sending it to a local test server. TMailBench prepares an
// event with one guest and the template, while this class supplies the SYSTEMDATA set in which the
// sending benchmark puts its mail settings. Sending also needs certificates, a running server and
// a secret store, set up in that order before the timed loop. The store is registered globally and
// must be withdrawn before the function ends.
class TMailServices : public test::FakeEventServices {
public:
    explicit TMailServices(TQV_Event* event) : FakeEventServices(event) {}
    TGenericDataSet* GetDataSetByName(const QString& name) override {
        // Ignores case, and gives null for every other data set name.
        return name.compare(QLatin1String("SYSTEMDATA"), Qt::CaseInsensitive) == 0 ? &System : nullptr;
    }
    TGenericDataSet System;
};

// The event comes before the services because they are constructed with its address.
struct TMailBench {
    TQV_Event event;
    TMailServices services{&event};
    TQV_Guest* guest = nullptr;
    TMailTemplate* mail = nullptr;

    TMailBench() {
        // Comes before the template is requested, since the template is one of the program's
        // shipped files.
        bench::UseProgramDir();
        guest = test::AddNamedGuest(event, QStringLiteral("Jörg"), QStringLiteral("Groß"), QStringLiteral("joerg@guests.test"));
        mail = TMailTemplate::GetTemplate(QStringLiteral("default"));
        if (mail == nullptr) {
            std::fprintf(stderr, "the shipped mail template is missing\n");
            std::exit(2);
        }
    }
};

void BM_RenderMailWithQRCode(benchmark::State& state) {
    // Setup stays outside the loop, so only rendering is timed.
    TMailBench b;
    for (auto _ : state)
        benchmark::DoNotOptimize(b.mail->Render(*b.guest));
}
BENCHMARK(BM_RenderMailWithQRCode)->Unit(benchmark::kMillisecond);

void BM_Send100MailsToLoopbackServer(benchmark::State& state) {
    TMailBench b;
    // Both directories are declared before the server and so outlive it, as locals are destroyed
    // in reverse order.
    QTemporaryDir work;
    QTemporaryDir certs;
    if (!test::MakeMailTestCertificates(QStringLiteral(QV_SOURCE_ROOT), certs.path())) {
        state.SkipWithError("openssl could not make the test certificates");
        return;
    }
    test::TSmtpTestServer server(QStringLiteral(QV_SOURCE_ROOT), certs.path(), work.filePath(QStringLiteral("smtp")), {});
    if (!server.Running()) {
        state.SkipWithError("the loopback SMTP server did not start");
        return;
    }
    TQVFileSecretStore secrets(work.filePath(QStringLiteral("qvsecrets.json")));
    SetMailSecretStore(&secrets);
    // Needs the store registered on the line before.
    StoreMailSecret(mailfields::kPassword, QStringLiteral("s3cret"));
    TGenericDataSet& s = b.services.System;
    s.SetField(mailfields::kServer, QStringLiteral("127.0.0.1"));
    // The port is asked of the running server, so the settings can't be filled in before it has
    // started.
    s.SetField(mailfields::kPort, QString::number(server.Port()));
    s.SetField(mailfields::kCAFile, certs.filePath(QStringLiteral("ca.pem")));
    s.SetField(mailfields::kUser, QStringLiteral("planner"));
    s.SetField(mailfields::kFromAddr, QStringLiteral("events@planner.test"));
    s.SetField(mailfields::kFromName, QStringLiteral("Event Team"));
    s.SetField(mailfields::kReplyTo, QStringLiteral("answers@planner.test"));
    // Placed after the last setting and before the first send, so that a configuration held from
    // earlier does not carry over.
    ReleaseMailConfig();
    for (auto _ : state) {
        // One iteration is 100 mails, so the reported time is for the whole batch, and the two
        // fixed iterations send 200.
        for (int i = 0; i < 100; ++i)
            if (!SendTemplateMail(*b.guest, b.mail).Sent) {
                state.SkipWithError("a mail was not sent");
                break;
            }
    }
    // The store is a local object, so the global pointer is cleared while it still exists.
    SetMailSecretStore(nullptr);
    ReleaseMailConfig();
}
BENCHMARK(BM_Send100MailsToLoopbackServer)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    return bench::RunQuietBenchmarks(argc, argv);
}
