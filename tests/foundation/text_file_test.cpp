/*
 * Tests a buffered text file that works on a QIODevice owned by the caller, and the XML line
 * writer built on it. A stream is assigned first, then Rewrite, Append or Reset opens the file,
 * and Close writes out the buffer but leaves the device open. Write errors surface when the buffer
 * reaches the device.
 */
#include <gtest/gtest.h>

#include "foundation/qv_assert.h"
#include "foundation/text_file.h"

#include <QBuffer>

using namespace qv;

namespace {

// A device that accepts a fixed number of bytes and then fails.
class LimitedDevice : public QIODevice {
public:
    explicit LimitedDevice(qint64 limit) : FLimit(limit) { open(QIODevice::WriteOnly); }
    QByteArray Data;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override {
        if (Data.size() >= FLimit) return -1;
        // With a limit of 10 and 20 bytes offered, the first call takes 10 and reports a short
        // write; a further call gets -1.
        const qint64 n = qMin(len, FLimit - Data.size());
        Data.append(data, n);
        return n;
    }

private:
    qint64 FLimit;
};

} // namespace

TEST(TextFile, WritesThroughTheBufferAndLeavesTheStreamOpen) {
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    TTextFile f;
    AssignStream(f, &stream);
    EXPECT_EQ(f.Mode(), TTextFile::TMode::Closed);
    f.Rewrite();
    const QString longLine(300, u'x'); // more than one buffer
    f.WriteLn(QStringLiteral("Grüße"));
    f.Write(longLine);
    f.Write(QByteArray("\xff\r\n", 3));   // bytes pass unchanged
    // 311 bytes have been written by now (8 + 300 + 3), so fewer than 300 on the device means the
    // rest is still in the buffer.
    EXPECT_LT(stream.data().size(), 300); // still partly buffered
    f.Close();
    EXPECT_TRUE(stream.isOpen());
    EXPECT_EQ(stream.data(),
              QStringLiteral("Grüße\n").toUtf8() + longLine.toUtf8() + QByteArray("\xff\r\n", 3));

    // Append moves to the end; reading starts where the stream stands.
    f.Append();
    f.Write(QStringLiteral("last\rline"));
    f.Close();
    // Needed because Append left the device at its end and Reset does not rewind.
    stream.seek(0);
    f.Reset();
    EXPECT_EQ(f.ReadLn(), QStringLiteral("Grüße"));
    // The byte 0xFF is not valid UTF-8 and is read as the replacement character; "\r\n" counts as
    // one line end.
    EXPECT_EQ(f.ReadLn(), longLine + QChar(0xFFFD));
    // A carriage return alone ends a line too.
    EXPECT_EQ(f.ReadLn(), QStringLiteral("last"));
    EXPECT_FALSE(f.Eof());
    EXPECT_EQ(f.ReadLn(), QStringLiteral("line"));
    EXPECT_TRUE(f.Eof());
    // Reading past the end gives an empty string and does not throw.
    EXPECT_EQ(f.ReadLn(), QString());
    f.Close();
}

TEST(TextFile, ErrorsAreRaised) {
    TTextFile f;
    EXPECT_THROW(AssignStream(f, nullptr), EAssertionFailed);
    EXPECT_THROW(f.Rewrite(), EInOutError); // not assigned

    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    AssignStream(f, &stream);
    EXPECT_THROW(f.Write(QStringLiteral("x")), EInOutError); // closed
    f.Reset();
    EXPECT_THROW(f.Write(QStringLiteral("x")), EInOutError); // open for input

    LimitedDevice full(10);
    TTextFile g;
    AssignStream(g, &full);
    g.Rewrite();
    // Does not throw although the device takes just 10 bytes: the text waits in the buffer until
    // Flush.
    g.Write(QByteArray(20, 'a'));
    EXPECT_THROW(g.Flush(), EInOutError);
    EXPECT_EQ(full.Data, QByteArray(10, 'a'));
}

TEST(TextFile, WriteXMLTextLines) {
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    TTextFile f;
    AssignStream(f, &stream);
    f.Rewrite();
    // Each line is trimmed and escaped, and line ends become "<br/>". The empty line yields a
    // "<br/>" of its own, while the final line feed adds none.
    WriteXMLTextLines(f, QStringLiteral("  Fish & Chips \r\n<Dessert>\n\n 'Café'\n"));
    // Every write is flushed: nothing waits in the buffer.
    EXPECT_EQ(stream.data(), QStringLiteral("Fish &amp; Chips<br/>&lt;Dessert&gt;<br/><br/>"
                                            "&apos;Café&apos;")
                                 .toUtf8());
    f.Close();

    LimitedDevice full(5);
    TTextFile g;
    AssignStream(g, &full);
    g.Rewrite();
    EXPECT_THROW(WriteXMLTextLines(g, QStringLiteral("a long first line")), EInOutError);
}
