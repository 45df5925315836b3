/*
 * Keeps settings in memory as keys holding string values, in the text format of a registry export.
 * The file is loaded once and rewritten whole after every change. Load runs Parse, which builds
 * keys with MakeKey; a file that fails to parse is moved aside and reported through LoadError.
 * Public accessors take mutex_ and then use FindKey or MakeKey, and the changing ones end in Save,
 * which records any failure in LastError. Key paths and value names compare case-insensitively,
 * and a value with an empty name is written as @.
 */
#include "platform/RegistryStore.h"

#include "platform/AtomicFile.h"
#include "platform/OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const char kHeader[] = "Windows Registry Editor Version 5.00";

// Strips leading and trailing backslashes, so "\A\B\" and "A\B" name the same key; inner
// backslashes are kept.
QString NormaliseKey(const QString& key)
{
    QString k = key;
    while (k.startsWith('\\'))
        k.remove(0, 1);
    while (k.endsWith('\\'))
        k.chop(1);
    return k;
}

QString ParentOf(const QString& key)
{
    // Returns the part before the last backslash: "A\B\C" gives "A\B", and a top-level key gives
    // an empty string.
    const int slash = key.lastIndexOf('\\');
    return slash < 0 ? QString() : key.left(slash);
}

// The inverse of ReadQuoted: a backslash or quote gets a backslash before it, and line breaks
// become \n and \r, so each saved value stays on one line.
QString Escape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == '\\' || c == '"')
            out += '\\', out += c;
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// Reads a quoted string starting at text[pos] == '"'; pos ends after the
// closing quote. False when the quote is not closed.
bool ReadQuoted(const QString& text, int& pos, QString& out)
{
    out.clear();
    for (++pos; pos < text.size(); ++pos) {
        const QChar c = text[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        // A backslash escapes the next character: n and r give line breaks and anything else
        // stands for itself, so \" gives a quote. A backslash at the very end is kept, and the
        // quote then counts as unclosed.
        if (c == '\\' && pos + 1 < text.size()) {
            const QChar n = text[++pos];
            out += n == 'n' ? QChar('\n') : n == 'r' ? QChar('\r') : n;
        } else {
            out += c;
        }
    }
    return false;
}

}  // namespace

TRegistryStore& TRegistryStore::Instance()
{
    // Constructed, and so loaded, on the first call only; later calls share it.
    static TRegistryStore store(DefaultPath());
    return store;
}

QString TRegistryStore::DefaultPath()
{
    // ORVANTA_REGISTRY overrides the whole path; otherwise the file sits under the XDG config
    // folder, or ~/.config when that is unset.
    const QString overridden = qEnvironmentVariable("ORVANTA_REGISTRY");
    if (!overridden.isEmpty())
        return overridden;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + "/.config";
    return config + "/Kelvry/registry.reg";
}

TRegistryStore::TRegistryStore(const QString& path) : path_(path)
{
    Load();
}

void TRegistryStore::Load()
{
    QFile file(path_);
    // A missing file is not an error: the store starts with no keys, and the first Save creates
    // the file.
    if (!file.exists())
        return;
    QString error;
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
    } else {
        RestrictToOwner(file);  // it may hold the FTP password; one kept aside below is tightened too
        if (Parse(file.readAll(), error))
            return;
    }
    file.close();
    // Keys read before the failing line are dropped, so a damaged file never yields half its
    // settings.
    keys_.clear();
    const QString aside = path_ + ".bad";
    // An earlier .bad copy is removed first so that the rename can take its name.
    QFile::remove(aside);
    const bool kept = QFile::rename(path_, aside);
    loadError_ = QString("The settings file %1 is damaged (%2). %3 The built-in defaults are used.")
                     .arg(path_, error,
                          kept ? QString("It was kept as %1.").arg(aside)
                               : QString("It could not be moved aside."));
}

bool TRegistryStore::Parse(const QByteArray& bytes, QString& error)
{
    const QStringList lines = QString::fromUtf8(bytes).split('\n');
    int lineNo = 0;
    Key* current = nullptr;
    bool headerSeen = false;
    for (QString line : lines) {
        ++lineNo;
        // Every CR before the LF belongs to the line end (a CR inside a
        // value is written as \r, never as itself).
        while (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        if (!headerSeen) {
            // The first non-blank line must be the header, compared with the blanks around it
            // trimmed.
            if (line.trimmed() != kHeader) {
                error = QString("line %1: not a registry file").arg(lineNo);
                return false;
            }
            headerSeen = true;
            continue;
        }
        if (line.startsWith('[')) {
            if (!line.endsWith(']')) {
                error = QString("line %1: unclosed key").arg(lineNo);
                return false;
            }
            // The text between the brackets is the key path; MakeKey also creates any missing
            // parents.
            current = &MakeKey(line.mid(1, line.size() - 2));
            continue;
        }
        if (!current) {
            error = QString("line %1: value outside a key").arg(lineNo);
            return false;
        }
        QString name;
        int pos = 0;
        // A value line is either @="text", which gives the empty name, or "name"="text".
        if (line.startsWith('@')) {
            pos = 1;
        } else if (!line.startsWith('"') || !ReadQuoted(line, pos, name)) {
            error = QString("line %1: bad value name").arg(lineNo);
            return false;
        }
        QString data;
        if (pos >= line.size() || line[pos] != '=' || pos + 1 >= line.size() || line[pos + 1] != '"') {
            error = QString("line %1: value is not a string").arg(lineNo);
            return false;
        }
        ++pos;
        if (!ReadQuoted(line, pos, data) || pos != line.size()) {
            error = QString("line %1: bad value text").arg(lineNo);
            return false;
        }
        // A name repeated within a key, in any letter case, replaces the earlier value instead of
        // adding a second one.
        bool replaced = false;
        for (Value& v : current->values) {
            if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
                v.data = data;
                replaced = true;
            }
        }
        if (!replaced)
            current->values.push_back({name, data});
    }
    // An empty or all-blank file has no header and is accepted as holding no keys.
    if (!headerSeen && !bytes.trimmed().isEmpty()) {
        error = "not a registry file";
        return false;
    }
    return true;
}

TRegistryStore::Key* TRegistryStore::FindKey(const QString& key)
{
    const QString k = NormaliseKey(key);
    for (Key& each : keys_)
        if (each.path.compare(k, Qt::CaseInsensitive) == 0)
            return &each;
    return nullptr;
}

const TRegistryStore::Key* TRegistryStore::FindKey(const QString& key) const
{
    // The non-const version only searches, so casting away constness leaves the store unchanged.
    return const_cast<TRegistryStore*>(this)->FindKey(key);
}

TRegistryStore::Key& TRegistryStore::MakeKey(const QString& key)
{
    const QString k = NormaliseKey(key);
    if (Key* found = FindKey(k))
        return *found;
    const QString parent = ParentOf(k);
    // Parents are made first, so each key follows its ancestors in keys_ and in the saved file:
    // making "A\B\C" adds A, then A\B, then A\B\C.
    if (!parent.isEmpty())
        MakeKey(parent);
    keys_.push_back({k, {}});
    return keys_.back();
}

bool TRegistryStore::KeyExists(const QString& key) const
{
    QMutexLocker lock(&mutex_);
    return FindKey(key) != nullptr;
}

std::optional<QString> TRegistryStore::ReadValue(const QString& key, const QString& name) const
{
    QMutexLocker lock(&mutex_);
    const Key* k = FindKey(key);
    if (!k)
        return std::nullopt;
    for (const Value& v : k->values)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return v.data;
    return std::nullopt;
}

bool TRegistryStore::WriteValue(const QString& key, const QString& name, const QString& value)
{
    QMutexLocker lock(&mutex_);
    Key& k = MakeKey(key);
    bool found = false;
    for (Value& v : k.values) {
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
            v.data = value;
            found = true;
            break;
        }
    }
    if (!found)
        k.values.push_back({name, value});
    // The whole file is rewritten for each value. If the save fails, the in-memory value has
    // already changed and LastError holds the reason.
    return Save();
}

bool TRegistryStore::CreateKey(const QString& key)
{
    QMutexLocker lock(&mutex_);
    // An existing key causes no rewrite and counts as success.
    if (FindKey(key))
        return true;
    MakeKey(key);
    return Save();
}

QStringList TRegistryStore::ValueNames(const QString& key) const
{
    QMutexLocker lock(&mutex_);
    QStringList names;
    if (const Key* k = FindKey(key))
        for (const Value& v : k->values)
            names << v.name;
    return names;
}

QStringList TRegistryStore::SubKeyNames(const QString& key) const
{
    QMutexLocker lock(&mutex_);
    const QString parent = NormaliseKey(key);
    QStringList names;
    for (const Key& each : keys_)
        if (ParentOf(each.path).compare(parent, Qt::CaseInsensitive) == 0)
            names << each.path.mid(parent.size() + 1);
    return names;
}

bool TRegistryStore::DeleteValues(const QString& key)
{
    QMutexLocker lock(&mutex_);
    Key* k = FindKey(key);
    if (!k)
        return false;
    // The key itself stays, now empty; a missing key returns false without saving.
    k->values.clear();
    return Save();
}

QString TRegistryStore::LoadError() const
{
    QMutexLocker lock(&mutex_);
    return loadError_;
}

QString TRegistryStore::LastError() const
{
    QMutexLocker lock(&mutex_);
    return lastError_;
}

// Every caller already holds mutex_, so Save takes no lock of its own.
bool TRegistryStore::Save()
{
    QString text = QString(kHeader) + "\n";
    for (const Key& k : keys_) {
        text += "\n[" + k.path + "]\n";
        for (const Value& v : k.values) {
            // Names and data are escaped as ReadQuoted expects, while key paths are written
            // exactly as held.
            text += v.name.isEmpty() ? QString("@") : "\"" + Escape(v.name) + "\"";
            text += "=\"" + Escape(v.data) + "\"\n";
        }
    }
    QString error;
    // Uses owner-only permissions because the file may hold the FTP password; each save makes a
    // new file with these permissions, whatever the old one had.
    if (!WriteFileAtomically(path_, text.toUtf8(), error, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        lastError_ = error;
        return false;
    }
    lastError_.clear();
    return true;
}
