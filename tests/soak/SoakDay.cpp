/*
 * Runs one simulated station day end to end and keeps what is needed to judge it. Prepare builds
 * the folders, the satellite catalogue, the shared clock, the linked receiver port, an ALSA device
 * reading the sky's FIFO, the audio feeder and the FTP server, and lists the passes the station
 * should record. Run starts soak_station as a child process, moves the shared clock slowly around
 * passes and fast between them, samples each pass and plays the faults. The accessors read what
 * the run left; Run uses members Prepare sets, so Prepare must succeed first.
 */
#include "soak/SoakDay.h"

#include "orbit/Catalogue.h"
#include "orbit/Satutil.h"
#include "peers/VsftpdServer.h"
#include "platform/Messages.h"
#include "shell/Setting.h"
#include "support/R2FXSimulator.h"
#include "support/TestEnv.h"
#include "soak/PassAudio.h"
#include "soak/RecordingCheck.h"
#include "tracking/NextPassChoice.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <utility>
#include <sys/mount.h>
#include <sys/statvfs.h>

namespace soak {

namespace {

constexpr char kElementFile[] = "tle/weather-2021-10-31-no-final-newline.txt";
// One second as a fraction of a day number: 30 * kSecond steps the choice half a minute past a
// set.
constexpr double kSecond = 1 / 86400.0;
constexpr qint64 kBeforeRiseMs = 3 * 60 * 1000;   // slow from this long before a rise
constexpr qint64 kAfterSetMs = 3 * 60 * 1000;     // until this long after the pass set
constexpr qint64 kStaleBeatMs = 150;              // a station this long silent holds the clock
constexpr qint64 kMsPerDay = 86400LL * 1000;
// The size of the tmpfs mounted over the audio folder when any pass has a full-disk fault: 384
// MiB.
constexpr qint64 kTmpfsBytes = 384LL << 20;

struct TAptSat {
    const char* Name;
    const char* Downlink;
};
// Written into the satellite database, one section per name with its downlink string.
const TAptSat kAptSats[] = {{"NOAA 15", "137.62"}, {"NOAA 18", "137.9125"}, {"NOAA 19", "137.1"}};

// Day numbers count days since 31 December 1979, 0:00 UTC.
const qint64 kDayZeroMs = QDateTime(QDate(1979, 12, 31), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
// Day number to Unix milliseconds, rounded to the nearest millisecond: day 1.5 is kDayZeroMs +
// 129600000. DayOf is its inverse without rounding.
qint64 MsOf(double day)
{
    return kDayZeroMs + std::llround(day * 86400000.0);
}
double DayOf(qint64 ms)
{
    return double(ms - kDayZeroMs) / 86400000.0;
}

// An unreadable or missing file reads as empty, just like an empty file.
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The samples of a WAV file as the station writes it: the data chunk after
// a 46-byte header, without the pad byte that evens an odd count.
QByteArray WavSamples(const QByteArray& file)
{
    // n is the data chunk's length at bytes 42 to 45, copied in host byte order; mid stops at the
    // file's end if n claims more.
    quint32 n = 0;
    if (file.size() < 46)
        return {};
    std::memcpy(&n, file.constData() + 42, 4);
    return file.mid(46, qsizetype(n));
}

// Every file below folder, hidden ones and those in subfolders included, as full paths in sorted
// order.
QStringList FilesUnder(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return out;
}

// The settings the station is set up with (SoakStation.cpp), as far as the choice reads them.
TSetting StationSettings(int windowElevationDeg)
{
    TSetting s;
    s.AOSElev = s.LOSElev = windowElevationDeg;
    s.LogModes = 0x1 | 0x2 | 0x8 | 0x10;
    s.PassModes = 0x3 | 0x10;
    s.RIGModes = 0x1;
    return s;
}

TStation Berlin()
{
    TStation s;
    s.Name = "Berlin";
    s.Latitude = 52.52;
    s.Longitude = -13.40;
    s.Altitude = 40;
    return s;
}

}  // namespace

const char* FaultName(TFault fault)
{
    switch (fault) {
    case TFault::None: return "";
    case TFault::FtpDown: return "server down";
    case TFault::PortGone: return "receiver port gone";
    case TFault::Noise: return "noise only";
    case TFault::Kill: return "killed";
    case TFault::DiskFull: return "disk full";
    }
    return "";
}

TSoakDay::TSoakDay(TSoakOptions options) : options_(std::move(options))
{
    // For a look at what the station left after a run that went wrong.
    if (qEnvironmentVariableIsSet("SOAK_KEEP_ROOT")) {
        root_.setAutoRemove(false);
        std::fprintf(stderr, "soak: the day's folders are in %s\n", qPrintable(root_.path()));
    }
}

TSoakDay::~TSoakDay()
{
    // The station goes first so nothing reads the FIFO, then the feeder's thread is joined, then
    // the tmpfs is detached, which a lazy unmount allows even while files there are still open.
    if (station_ && station_->state() != QProcess::NotRunning) {
        station_->kill();
        station_->waitForFinished(10000);
    }
    feeder_.reset();
    if (tmpfsAudio_)
        ::umount2(QFile::encodeName(audio_).constData(), MNT_DETACH);
}

// Returns an empty string on success, else a message naming the first step that failed; later
// steps are not tried.
QString TSoakDay::Prepare()
{
    if (!root_.isValid())
        return "no temporary folder";
    const QString elements = testenv::SharedDataPath(kElementFile);
    if (elements.isEmpty())
        return QString("missing ") + kElementFile;
    // Without this, a write into the closed FIFO would end the whole test process instead of
    // returning EPIPE.
    std::signal(SIGPIPE, SIG_IGN);  // the sky's FIFO closes under the feeder

    QDir root(root_.path());
    for (const char* sub : {"home", "program/config", "audio", "ftp"})
        root.mkpath(sub);
    program_ = root.filePath("program");
    registry_ = root.filePath("registry.reg");
    audio_ = root.filePath("audio");
    ftpRoot_ = root.filePath("ftp");
    // One tmpfs mount however many passes have a full disk; mounting needs the right to mount, and
    // a failure returns the system's error text.
    for (const auto& [pass, fault] : options_.Faults)
        if (fault == TFault::DiskFull && !tmpfsAudio_) {
            const QByteArray size = "size=" + QByteArray::number(kTmpfsBytes);
            if (::mount("tmpfs", QFile::encodeName(audio_).constData(), "tmpfs", 0, size.constData()) != 0)
                return "cannot mount a small folder for the full disk: " + QString::fromLocal8Bit(std::strerror(errno));
            tmpfsAudio_ = true;
        }

    // The catalogue: the element file with the three NOAA satellites as active APT satellites.
    if (!QFile::copy(elements, program_ + "/config/sattrack.tle"))
        return "cannot copy the element file";
    QFile db(program_ + "/config/sattrack.db");
    if (!db.open(QIODevice::WriteOnly))
        return "cannot write the satellite database";
    for (const TAptSat& sat : kAptSats)
        db.write(QString("[%1]\nWeather\n%2\n1\n1\n").arg(sat.Name, sat.Downlink).toLatin1());
    db.close();
    // Needs the database just written: the choice's catalogue loads the element file with it.
    ListExpectedPasses(elements);
    if (expected_.empty())
        return "no pass to record";

    clock_ = std::make_unique<TSharedClock>(root.filePath("clock"));
    if (!clock_->Ok())
        return "no shared clock";
    clock_->Set(options_.StartUtc);

    receiver_ = std::make_unique<TR2FXSimulator>();
    com1_ = root.filePath("com1");
    // The station is given com1 as its port, a symlink to the simulator's terminal; the port fault
    // removes and restores this link.
    if (!QFile::link(receiver_->Line().Terminal(), com1_))
        return "cannot link the receiver's port";

    QFile rc(root.filePath("home/.asoundrc"));
    if (!rc.open(QIODevice::WriteOnly))
        return "cannot write .asoundrc";
    // Defines the device sky that ORVANTA_ALSA_DEVICE points the station at: its capture reads raw
    // bytes from the FIFO, and what it would play goes to /dev/null over a null slave.
    rc.write(QString("pcm.sky {\n  type file\n  slave.pcm \"null\"\n  file \"/dev/null\"\n"
                     "  infile \"%1\"\n  format \"raw\"\n}\n")
                 .arg(root.filePath("sky"))
                 .toUtf8());
    rc.close();
    noise_ = NoiseLoop();
    // The loops are filled before the feeder starts, since its thread reads them through Sky; each
    // pass's loop is made from its one-based number.
    for (std::size_t i = 0; i < expected_.size(); ++i)
        loops_[int(i)] = PassLoop(int(i) + 1);
    // Both callbacks run on the feeder's thread, Sky at each open and FreezeForKill after each
    // write.
    feeder_ = std::make_unique<TAudioFeeder>(
        root.filePath("sky"), *clock_, [this](qint64 ms) { return Sky(ms); },
        [this](const TFeedSession& session) { FreezeForKill(session); });
    if (!feeder_->Ok())
        return "cannot make the sky's FIFO";
    if (!StartServer())
        return "vsftpd did not start";
    // The first start asks for ftpPort_'s initial value; keeping the port it got lets FtpDown's
    // restart ask for the same one the station was given in SOAK_FTP_PORT.
    ftpPort_ = server_->Port();
    return {};
}

bool TSoakDay::StartServer()
{
    server_ = std::make_unique<peertest::VsftpdServer>(ftpRoot_);
    peertest::VsftpdOptions options;
    options.port = ftpPort_;
    return server_->Start(options).isEmpty();
}

// Repeats the station's choice from StartUtc, each time from 30 s past the last chosen set.
// Unscheduled passes are not expected, but their set becomes the next expected pass's
// FollowedBeforeLOS. The list stops at 40 passes, when no pass is left, at the first pass rising
// on a later UTC day (kept) when CrossMidnight, or else at options_.Passes passes.
void TSoakDay::ListExpectedPasses(const QString& elements)
{
    TSatelliteList catalogue;
    LoadTLEFile(elements, program_ + "/config/sattrack.db", QString(), &catalogue, nullptr);
    TStation station = Berlin();
    const TSetting settings = StationSettings(options_.WindowElevationDeg);
    const QDate firstDay = options_.StartUtc.date();
    double now = DayOf(options_.StartUtc.toMSecsSinceEpoch());
    double followedLOS = 0;  // the tracker follows unscheduled passes too, and tunes to them
    while (expected_.size() < 40) {
        TNextPassChoice choice = ChooseNextPass(catalogue, &station, settings, TSat::DayNumberToDateTime(now));
        if (!choice.Pass)
            break;
        const TSat& pass = *choice.Pass;
        now = pass.LOS + 30 * kSecond;
        const double previousLOS = std::exchange(followedLOS, pass.LOS);
        if (!pass.Scheduled)
            continue;
        TExpectedPass e;
        e.Name = QString::fromLatin1(pass.Name);
        e.AOS = pass.AOS;
        e.LOS = pass.LOS;
        e.WindowStart = pass.WindowStart;
        e.WindowStop = pass.WindowStop;
        e.DownlinkMHz = QString(pass.Downlink).toDouble();
        e.FollowedBeforeLOS = previousLOS;
        // Faults are keyed by the index among expected passes, so unscheduled passes never shift
        // them.
        const auto fault = options_.Faults.find(int(expected_.size()));
        if (fault != options_.Faults.end())
            e.Fault = fault->second;
        expected_.push_back(e);
        const bool nextDay = QDateTime::fromMSecsSinceEpoch(MsOf(pass.AOS), Qt::UTC).date() > firstDay;
        if (options_.CrossMidnight ? nextDay : int(expected_.size()) >= options_.Passes)
            break;
    }
    tunedBeforeRise_.assign(expected_.size(), 0);
    logAfter_.assign(expected_.size(), {});
}

TSoakDay::TLogState TSoakDay::LogState() const
{
    TLogState s;
    s.Page = Read(DailyDir() + "/index.html");
    s.Feed = Read(DailyDir() + "/daily_apt_blog.xml");
    s.Images = int(QDir(DailyDir() + "/images").entryList(QDir::Files).size());
    return s;
}

// From three minutes before any expected rise to three minutes after its set: a rise at 12:00:00
// slows the clock from 11:57:00.
bool TSoakDay::InSlowSpan(qint64 ms) const
{
    for (const TExpectedPass& e : expected_)
        if (ms >= MsOf(e.AOS) - kBeforeRiseMs && ms <= MsOf(e.LOS) + kAfterSetMs)
            return true;
    return false;
}

// The first expected pass within five minutes of its rise or set is up. Its offset is the
// milliseconds since the rise times kSampleRate / 1000, so an open 2 s after the rise starts 2 *
// kSampleRate bytes in, and an open before the rise starts at the loop's first byte. Otherwise
// Pass stays -1 and Loop null, which the feeder turns into silence.
TFeedSession TSoakDay::Sky(qint64 ms)
{
    TFeedSession session;
    for (std::size_t i = 0; i < expected_.size(); ++i) {
        const TExpectedPass& e = expected_[i];
        if (ms < MsOf(e.AOS) - 5 * 60000 || ms > MsOf(e.LOS) + 5 * 60000)
            continue;
        session.Pass = int(i);
        session.Loop = e.Fault == TFault::Noise ? &noise_ : &loops_[int(i)];
        session.Offset = std::size_t(std::max<qint64>(0, ms - MsOf(e.AOS)) * kSampleRate / 1000);
        break;
    }
    return session;
}

// Reads VmRSS (in kB) and Threads from /proc/<pid>/status and counts the entries of
// /proc/<pid>/fd; all stay at their defaults when no station runs.
TResources TSoakDay::Measure() const
{
    TResources r;
    if (!station_ || station_->state() == QProcess::NotRunning)
        return r;
    const QString proc = QString("/proc/%1").arg(station_->processId());
    for (const QByteArray& line : Read(proc + "/status").split('\n')) {
        if (line.startsWith("VmRSS:"))
            r.RssKb = line.mid(6).trimmed().split(' ').value(0).toLongLong();
        else if (line.startsWith("Threads:"))
            r.Threads = line.mid(8).trimmed().toInt();
    }
    r.Descriptors = int(QDir(proc + "/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
    return r;
}

// The station's home, registry, configuration and runtime folder all lie under root_. The three
// setup variables are set only for the first start; a restart after a kill passes false, and the
// remove keeps an inherited SOAK_SETUP out. Output is appended, so a restart adds to the same
// files.
QString TSoakDay::StartStation(bool setUp)
{
    QDir root(root_.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", root.filePath("home"));
    env.insert("ORVANTA_HOME", program_);
    env.insert("ORVANTA_REGISTRY", registry_);
    env.insert("XDG_CONFIG_HOME", root.filePath("home/config"));
    env.insert("XDG_RUNTIME_DIR", root.filePath("home"));
    env.insert("ORVANTA_ALSA_DEVICE", "sky");
    env.insert("ORVANTA_COM1", com1_);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("MAGICK_THREAD_LIMIT", "1");
    env.insert("OMP_NUM_THREADS", "1");
    // A small quarantine: the sanitizer's own memory would hide the station's.
    env.insert("ASAN_OPTIONS", "quarantine_size_mb=8:detect_leaks=0");
    env.insert("SOAK_CLOCK", root.filePath("clock"));
    env.insert("SOAK_FTP_PORT", QString::number(ftpPort_));
    env.insert("SOAK_REPORT", root.filePath("report.txt"));
    env.insert("SOAK_STOP", root.filePath("stop"));
    env.remove("SOAK_SETUP");
    if (setUp) {
        env.insert("SOAK_SETUP", "1");
        env.insert("SOAK_AUDIO", audio_);
        env.insert("SOAK_WINDOW_ELEV", QString::number(options_.WindowElevationDeg));
    }
    station_ = std::make_unique<QProcess>();
    station_->setProcessEnvironment(env);
    station_->setProcessChannelMode(QProcess::SeparateChannels);
    station_->setStandardOutputFile(root.filePath("station.out"), QIODevice::Append);
    station_->setStandardErrorFile(root.filePath("station.err"), QIODevice::Append);
    station_->start(QCoreApplication::applicationDirPath() + "/soak_station", {});
    if (!station_->waitForStarted(10000))
        return "the station did not start: " + station_->errorString();
    // Kept apart from station_ for FreezeForKill, which runs on the feeder's thread and stops the
    // station by its pid.
    stationPid_ = station_->processId();
    return {};
}

QString TSoakDay::StopStation()
{
    // The stop file asks the station to end; stderr is searched for sanitizer and
    // undefined-behaviour reports even if the station never ends.
    QFile(root_.filePath("stop")).open(QIODevice::WriteOnly);
    const bool ended = station_->waitForFinished(60000);
    const QString errors = QString::fromLocal8Bit(Read(root_.filePath("station.err")));
    for (const QString& line : errors.split('\n'))
        if (line.contains("ERROR: AddressSanitizer") || line.contains("runtime error:") ||
            line.contains("ERROR: LeakSanitizer"))
            stationErrors_ += line + '\n';
    if (!ended)
        return "the station did not end when asked";
    if (station_->exitStatus() != QProcess::NormalExit || station_->exitCode() != 0)
        return QString("the station ended with %1").arg(station_->exitCode());
    return {};
}

// One line per file, its path and SHA-1: a file removed or changed is missing from a later
// snapshot.
QStringList TSoakDay::Snapshot(const QStringList& folders) const
{
    QStringList out;
    for (const QString& folder : folders)
        for (const QString& file : FilesUnder(folder))
            out << file + " " + QCryptographicHash::hash(Read(file), QCryptographicHash::Sha1).toHex();
    return out;
}

void TSoakDay::FreezeForKill(const TFeedSession& session)
{
    // Stopped on the feeder's thread the moment half the window is sent: the
    // station reads the sky far faster than the driver looks, so a kill the
    // driver timed itself could come after the recording was already done.
    if (frozenForKill_ || session.Pass < 0 || expected_[std::size_t(session.Pass)].Fault != TFault::Kill)
        return;
    const TExpectedPass& e = expected_[std::size_t(session.Pass)];
    // The window in seconds from its day numbers: a 600 s window freezes the station once 300 *
    // kSampleRate bytes are written.
    const double windowSeconds = (e.WindowStop - e.WindowStart) * 86400;
    if (double(session.Written) < windowSeconds / 2 * kSampleRate)
        return;
    // SIGSTOP holds the station where it is; frozenForKill_, set once here, lets PlayFaults kill
    // it and keeps later sessions from freezing it again.
    if (const qint64 pid = stationPid_; pid > 0 && ::kill(pid_t(pid), SIGSTOP) == 0)
        frozenForKill_ = true;
}

// Called on each turn of Run's loop; done[i] is set once pass i's fault is fully played, and that
// pass is then skipped.
void TSoakDay::PlayFaults(qint64 now, std::vector<bool>& done)
{
    for (std::size_t i = 0; i < expected_.size(); ++i) {
        if (done[i])
            continue;
        const TExpectedPass& e = expected_[i];
        switch (e.Fault) {
        // The server's stored paths are saved into stored_ before it is reset. It returns three
        // minutes before the rise of the pass two after this one, or three minutes after the last
        // set if there is none: for index 3 of 6 passes, before index 5's rise.
        case TFault::FtpDown:
            // Gone before this pass, back after the next one is processed.
            if (server_ && now >= MsOf(e.AOS) - 3 * 60000) {
                stored_ += server_->StoredPaths();
                server_.reset();
            } else if (!server_ && i + 2 < expected_.size() && now >= MsOf(expected_[i + 2].AOS) - 3 * 60000) {
                StartServer();
                done[i] = true;
            } else if (!server_ && i + 2 >= expected_.size() && now >= MsOf(expected_.back().LOS) + kAfterSetMs) {
                StartServer();
                done[i] = true;
            }
            break;
        // The link is removed from 30 s before the followed set until the rise and put back a
        // minute after the rise; with FollowedBeforeLOS zero it is never removed.
        case TFault::PortGone:
            // From the set of the pass followed before (its window closed,
            // this pass not yet chosen) until this pass rose.
            if (e.FollowedBeforeLOS > 0 && QFileInfo(com1_).isSymLink() && now >= MsOf(e.FollowedBeforeLOS) - 30000 &&
                now < MsOf(e.AOS)) {
                QFile::remove(com1_);
            } else if (!QFileInfo(com1_).isSymLink() && now >= MsOf(e.AOS) + 60000) {
                QFile::link(receiver_->Line().Terminal(), com1_);
                done[i] = true;
            }
            break;
        case TFault::Kill: {
            // Halfway through the recording: the sky has sent half the window
            // and the station stands still there (FreezeForKill) until the kill.
            if (!frozenForKill_)
                break;
            // The audio and html folders are hashed before and after the SIGKILL; the kill is
            // survived when the registry is byte for byte the same and still holds LogModes, and
            // every file is still there unchanged.
            const QStringList folders{audio_, program_ + "/html"};
            const QByteArray registry = Read(registry_);
            const QStringList before = Snapshot(folders);
            station_->kill();
            station_->waitForFinished(10000);
            const QStringList after = Snapshot(folders);
            QStringList lost;
            for (const QString& file : before)
                if (!after.contains(file))
                    lost << file;
            survivedKill_ = Read(registry_) == registry && registry.contains("LogModes") && lost.isEmpty();
            killReport_ = lost.join('\n');
            // The restart runs without the setup variables; restarts_ counts it for the table.
            StartStation(false);
            ++restarts_;
            // The restarted station has decoded nothing yet: its first
            // decode grows it by tens of megabytes once (images, threads'
            // heaps), so it is measured after the pass that follows.
            baselinePass_ = std::min(int(i) + 1, int(expected_.size()) - 1);
            done[i] = true;
            break;
        }
        case TFault::DiskFull: {
            // Kept full from before the rise until after the set: the station
            // frees space on the way (the last pass's raw-line cache goes when
            // a recording starts), and the filler takes it at once.
            const QString filler = audio_ + "/filler";
            // The filler is topped up on every turn to leave 256 KiB free: with 10 MiB available
            // it writes 9.75 MiB in 1 MiB blocks, the last a partial one. It is removed two
            // minutes after the set, one minute before the slow span ends.
            if (now >= MsOf(e.AOS) - 3 * 60000 && now < MsOf(e.LOS) + kAfterSetMs - 60000) {
                struct statvfs fs {};
                if (::statvfs(QFile::encodeName(audio_).constData(), &fs) != 0)
                    break;
                const qint64 spare = qint64(fs.f_bavail) * qint64(fs.f_frsize) - (256 << 10);
                if (spare <= 0)
                    break;
                QFile file(filler);
                if (!file.open(QIODevice::Append))
                    break;
                const QByteArray block(1 << 20, '\0');
                for (qint64 left = spare; left > 0; left -= block.size()) {
                    const qint64 n = file.write(block.constData(), std::min<qint64>(left, block.size()));
                    if (n <= 0)
                        break;
                    fillerBytes_ += n;
                }
            } else if (now >= MsOf(e.LOS) + kAfterSetMs - 60000) {
                QFile::remove(filler);
                done[i] = true;
            }
            break;
        }
        case TFault::None:
        case TFault::Noise:
            done[i] = true;
            break;
        }
    }
}

// Starts the set-up station and drives the clock until five minutes after the last pass's slow
// span, with the station idle.
QString TSoakDay::Run()
{
    if (QString error = StartStation(true); !error.isEmpty())
        return error;
    std::vector<bool> faultsDone(expected_.size(), false);
    std::vector<bool> sampled(expected_.size(), false);
    std::vector<bool> logged(expected_.size(), false);
    const qint64 endMs = MsOf(expected_.back().LOS) + kAfterSetMs + 5 * 60000;
    qint64 last = TSharedClock::MonotonicMs();
    qint64 utcDay = clock_->NowMs() / kMsPerDay;
    QElapsedTimer stalled;
    stalled.start();
    while (true) {
        const qint64 wall = TSharedClock::MonotonicMs();
        const qint64 now = clock_->NowMs();
        // A station busy with a pass it recorded holds the clock: the fast
        // clock must not make its work look slow to the next pass.
        if (clock_->SinceBeatMs() < kStaleBeatMs && !clock_->Busy()) {
            // Simulated time moves by the wall time elapsed times the speed: 20 ms at a FastSpeed
            // of 600 is 12 s. With a stale beat or a busy station the clock holds and the stall
            // timer runs on.
            clock_->Advance((wall - last) * (InSlowSpan(now) ? options_.SlowSpeed : options_.FastSpeed));
            stalled.restart();
        }
        last = wall;
        // At each UTC midnight the count of uploads so far is kept, so StoredOnServerByDay can
        // split them by day.
        if (now / kMsPerDay != utcDay) {
            utcDay = now / kMsPerDay;
            dayStarts_ << int(stored_.size() + (server_ ? server_->StoredPaths().size() : 0));
        }
        // Tuning is sampled once per pass, on the first turn one minute or less before its rise.
        for (std::size_t i = 0; i < expected_.size(); ++i)
            if (!sampled[i] && now >= MsOf(expected_[i].AOS) - 60000) {
                tunedBeforeRise_[i] = receiver_->TunedMHz();
                sampled[i] = true;
            }
        // The log snapshot waits for the station to be idle after the slow span; the baseline
        // resources are measured at the same moment.
        for (std::size_t i = 0; i < expected_.size(); ++i)
            if (!logged[i] && now >= MsOf(expected_[i].LOS) + kAfterSetMs && !clock_->Busy()) {
                logAfter_[i] = LogState();
                logged[i] = true;
                if (int(i) == baselinePass_)
                    afterFirst_ = Measure();
            }
        // Played before the end and exit checks, so a kill's restart is already running when
        // state() is read.
        PlayFaults(now, faultsDone);
        if (now >= endMs && !clock_->Busy())
            break;
        if (station_->state() == QProcess::NotRunning)
            return "the station ended by itself: " + QString::fromLocal8Bit(Read(root_.filePath("station.err"))).right(2000);
        // stalled only restarts when the clock moves, so two minutes of a stale beat or a busy
        // station fail the day.
        if (stalled.elapsed() > 120000)
            return "the station's clock stood still for two minutes";
        PumpMessages(5);
    }
    // Measured while the station still runs, and the live server's paths are added before it
    // stops.
    afterLast_ = Measure();
    if (server_)
        stored_ += server_->StoredPaths();
    return StopStation();
}

QString TSoakDay::DailyDir() const
{
    return program_ + "/html/daily";
}

QString TSoakDay::ServerDailyDir() const
{
    return ftpRoot_ + "/pub/html/apt/logs/daily";
}

QStringList TSoakDay::Report() const
{
    return QString::fromUtf8(Read(root_.filePath("report.txt"))).split('\n');
}

// Splits stored_ at the counts kept at each UTC midnight: ten paths with a split at 4 give paths 0
// to 3 and 4 to 9.
QList<QStringList> TSoakDay::StoredOnServerByDay() const
{
    QList<QStringList> days;
    int from = 0;
    for (int start : dayStarts_) {
        days << stored_.mid(from, start - from);
        from = start;
    }
    days << stored_.mid(from);
    return days;
}

// Compares each local daily file except the .txt ones with the server's copy at the same relative
// path; a copy the server lacks reads as empty.
QStringList TSoakDay::NotOnServer() const
{
    QStringList out;
    for (const QString& file : FilesUnder(DailyDir())) {
        const QString relative = QDir(DailyDir()).relativeFilePath(file);
        if (relative.endsWith(".txt"))
            continue;  // the working copies and the pending list stay local
        if (Read(file) != Read(ServerDailyDir() + "/" + relative))
            out << relative;
    }
    return out;
}

// A .tmp file, or a .wav whose size is not the 46-byte header plus the chunk's length plus a pad
// byte for an odd length: a 1001-byte chunk needs 1048 bytes.
QStringList TSoakDay::PartialFiles() const
{
    QStringList out;
    for (const QString& folder : {audio_, program_ + "/html", program_ + "/config"})
        for (const QString& file : FilesUnder(folder)) {
            if (file.endsWith(".tmp"))
                out << file;
            else if (file.endsWith(".wav")) {
                const QByteArray bytes = Read(file);
                quint32 n = 0;
                if (bytes.size() >= 46)
                    std::memcpy(&n, bytes.constData() + 42, 4);
                if (bytes.size() < 46 || bytes.size() != qsizetype(46 + n + (n & 1)))
                    out << file;
            }
        }
    return out;
}

int TSoakDay::PageEntriesAfter(int pass) const
{
    return int(logAfter_[std::size_t(pass)].Page.count("<!-- 1.1a -->"));
}

// Copies the daily folder's files into folder, replacing what is there; a failed copy makes the
// result false, but the rest are still tried.
bool TSoakDay::KeepFolders(const QString& folder) const
{
    bool ok = true;
    for (const QString& file : FilesUnder(DailyDir())) {
        const QString target = folder + "/" + QDir(DailyDir()).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        ok = QFile::copy(file, target) && ok;
    }
    return ok;
}

QByteArray TSoakDay::PendingUploads() const
{
    return Read(DailyDir() + "/upload.txt");
}

TPassResult TSoakDay::ResultOf(int index)
{
    TPassResult r;
    const TExpectedPass& e = expected_[std::size_t(index)];
    r.TunedMHzBeforeRise = tunedBeforeRise_[std::size_t(index)];
    const QString suffix = "_" + QString(e.Name).replace(' ', '_') + ".wav";
    for (const QString& file : FilesUnder(audio_)) {
        const QString name = QFileInfo(file).fileName();
        if (!name.endsWith(suffix))
            continue;
        // The file name starts with yyMMdd_hhmmss in UTC; a recording counts if it started between
        // five minutes before the rise and the set.
        const QDateTime named = QDateTime::fromString("20" + name.left(13), "yyyyMMdd_hhmmss");
        const qint64 at = QDateTime(named.date(), named.time(), Qt::UTC).toMSecsSinceEpoch();
        if (at >= MsOf(e.AOS) - 5 * 60000 && at <= MsOf(e.LOS))
            r.Wavs << file;
    }
    // PassInfo needs a .txt file beside every recording.
    r.PassInfo = !r.Wavs.isEmpty();
    for (const QString& wav : r.Wavs)
        r.PassInfo = r.PassInfo && QFile::exists(wav.chopped(4) + ".txt");
    if (!r.Wavs.isEmpty()) {
        // The last recording by path is checked; it matches if any session of this pass sent
        // exactly it, such as the one after a restart.
        const QByteArray audio = WavSamples(Read(r.Wavs.back()));
        r.FilledIn = FilledInBytes(audio);
        for (const TFeedSession& s : feeder_->Sessions())
            r.WavMatchesSky = r.WavMatchesSky || (s.Pass == index && IsWhatTheSkySent(audio, s));
    }
    // This pass's share of its day's page and feed: what its run added (to
    // the page of the pass before, or to a page started anew).
    const TLogState& after = logAfter_[std::size_t(index)];
    TLogState before = index > 0 ? logAfter_[std::size_t(index - 1)] : TLogState{};
    // Fewer markers than after the pass before means a page started anew, so this pass's share is
    // counted from nothing.
    if (after.Page.count("<!-- 1.1a -->") < before.Page.count("<!-- 1.1a -->"))
        before = {};
    r.PageEntries = int(after.Page.count("<!-- 1.1a -->") - before.Page.count("<!-- 1.1a -->"));
    r.FeedItems = int(after.Feed.count("<item>") - before.Feed.count("<item>"));
    r.Products = after.Images - before.Images;
    if (r.FeedItems > 0 && !after.Feed.contains("<title>Images from " + e.Name.toUtf8() + " at "))
        r.FeedItems = -1;  // an item, but not of this pass
    const QStringList report = Report();
    // A Tuner error line counts for this pass when the line after it ends with this pass's name.
    for (int i = 0; i + 1 < report.size(); ++i)
        if (report[i] == "Tuner error" && report[i + 1].endsWith(": " + e.Name)) {
            // Reported during the choice of this pass: after the previous pass set.
            ++r.TunerErrors;
        }
    return r;
}

}  // namespace soak
