#pragma once
// One running copy of the program per user. The first copy holds a lock
// named after the instance mutex and listens on a Unix domain socket of the
// same name; a second start finds the lock taken, connects, sends its
// message and ends once the first copy has answered that it took it. A copy
// that is closing stops listening but keeps the lock until it ends, so a
// start in that time waits for it and then runs by itself, on the records
// the closing copy saved. A name left by a crash is reclaimed: the kernel
// drops a dead process's lock, and the next first copy replaces the socket
// file. What a start does with these answers is DecideStart's
// (StartDecision.h).
//
// The exchange on the socket, one connection a start:
//   -> "OneAPTInstance", then the start's end of the stream closes
//   <- '+' taken | '-' not taken (closing) | nothing, closed (a copy of an
//      older make, which takes every message without answering)
//
//   TSingleInstance instance("APTInstance");
//   instance.OnMessage = [](const QString& m) { ... bring the window to the front ...; return true; };
//   if (instance.Claim() == TSingleInstance::Running && instance.Signal("OneAPTInstance")) return 0;
#include <QString>
#include <functional>
#include <map>
#include <memory>

class QObject;
class QSocketNotifier;

class TSingleInstance {
public:
    enum TClaim { First, Running, Failed };

    // folder: where the lock and the socket live; empty means
    // $XDG_RUNTIME_DIR, else a private folder of this user's in /tmp.
    explicit TSingleInstance(const QString& name, const QString& folder = {});
    ~TSingleInstance();  // gives the name up
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // First: this copy now owns the name and listens (on the calling
    // thread's event loop). Running: another copy owns it. Failed: see
    // ErrorText; the program may run on without the single-instance check.
    TClaim Claim();
    // From a copy that found another running: hands message to it, waiting
    // up to waitMs for a copy that is still starting to listen. True when
    // that copy took it, closed without an answer (an older make), or is
    // too busy to answer within answerMs (it reads the message when it is
    // free again); false when it refused it, stopped listening or cannot be
    // reached (see ErrorText).
    bool Signal(const QString& message, int waitMs = 2000, int answerMs = 10000);
    // For a copy that is closing: takes no more messages (a start that is
    // waiting for an answer hears none) but keeps the name until this
    // object ends.
    void StopListening();

    // Runs on the claiming thread for each message another start sends;
    // returns whether this copy takes it. Set it before anything that may
    // run an event loop (a box while the main window is made): a message
    // read without it is refused, and the start then waits for a copy that
    // is not closing.
    std::function<bool(const QString& message)> OnMessage;

    QString ErrorText() const { return error_; }
    QString SocketPath() const { return socketPath_; }

private:
    struct Connection;
    bool ResolvePaths();
    void Accept();
    void ReadFrom(int fd);
    void Drop(int fd);

    QString name_;
    QString folder_;
    QString socketPath_;
    QString lockPath_;
    QString error_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    std::unique_ptr<QObject> home_;  // parent of the notifiers, on the claiming thread
    QSocketNotifier* listenNotifier_ = nullptr;  // owned by home_
    std::map<int, std::unique_ptr<Connection>> connections_;
    quint64 accepted_ = 0;
};
