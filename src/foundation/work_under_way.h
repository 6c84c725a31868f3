#pragma once

// Long work that runs while the program's event loop goes on (a batch of mails behind its
// progress window): while it runs it can be stopped from outside as its own Stop button stops
// it. An end without a question stops all such work, so that nothing new starts after it kept
// what is held, and once the work has unwound it keeps again what the work changed on its way
// out (a mail the server took while the end went on).

#include <functional>

namespace qv {

class TQVWorkUnderWay {
public:
    // The work runs from here until this object goes; `stop` stops it as its Stop does (it
    // returns at once; the work ends on its own way out).
    explicit TQVWorkUnderWay(std::function<void()> stop);
    ~TQVWorkUnderWay();
    TQVWorkUnderWay(const TQVWorkUnderWay&) = delete;
    TQVWorkUnderWay& operator=(const TQVWorkUnderWay&) = delete;

    // Stops all work under way; `unwound` is called once the last of it has ended. False when
    // no work was under way (then `unwound` is not called).
    static bool StopAll(std::function<void()> unwound);

private:
    std::function<void()> FStop;
};

} // namespace qv
