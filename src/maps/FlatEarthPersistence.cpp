/*
 * Saves and restores a flat-earth view's settings: modes, background image and two colours go to
 * registry strings under one key, and the shown satellites go to a text file as one name per line
 * under a section header. Loading checks a marker value first; when it is empty or "0", the view
 * gets the default background plus every APT satellite in the catalogue for which IsPredictable
 * holds at the station's latitude. Satellites added to the view are copies of catalogue entries.
 * Saving writes the marker "1" with the other values, then writes the satellite file atomically,
 * passing any failure reason to the optional error pointer.
 */
#include "maps/FlatEarthPersistence.h"

#include "orbit/Catalogue.h"
#include "platform/AtomicFile.h"
#include "platform/CNumbers.h"
#include "shell/RegistryHelpers.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Longer lines are cut to this many bytes before being matched as names.
constexpr int NameLineLimit = 1023;
// The file holds a name a line for each satellite shown: this is thousands.
constexpr qint64 LargestFileBytes = 1 << 20;
const char SatellitesSection[] = "[Satellites]";

int ReadInt(const char* name)
{
    return static_cast<int>(cnum::ParseInt(ReadRegistryString(kFlatEarthKey, name)));
}

QString DefaultBackground(const QString& templateDir)
{
    const QString path = templateDir + "/" + kDefaultEarthImage;
    // An empty result means no default image exists, so the loader keeps the stored image even
    // when it is stale.
    return QFileInfo::exists(path) ? path : QString();
}

void AddCopy(TEarthView& view, const TSat& sat)
{
    view.Satellites.Add(new TSat(sat));
}

void AddActiveAPTSatellites(TEarthView& view, const TStation& station, PList* catalogue)
{
    const double latitudeRad = station.Latitude * DegreesToRadians;
    // A null catalogue adds nothing.
    for (int i = 0; catalogue && i < catalogue->Count; ++i) {
        auto* sat = static_cast<TSat*>(catalogue->Get(i));
        if (sat->APTSatellite && sat->IsPredictable(latitudeRad, 0, 1))
            AddCopy(view, *sat);
    }
}

}  // namespace

void ShowDefaultSatellitesWhenEmpty(TEarthView& view, const TStation& station, PList* catalogue)
{
    if (view.Satellites.Count == 0)
        AddActiveAPTSatellites(view, station, catalogue);
}

void ReadFlatEarthSatellites(TEarthView& view, const QString& path, PList* catalogue)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Only the first LargestFileBytes bytes are read, so a name cut at that limit will not match.
    QList<QByteArray> lines = file.read(LargestFileBytes).split('\n');
    // Every CR before the LF belongs to the line end: with one left over,
    // neither the section line nor a name would be found.
    for (QByteArray& line : lines)
        while (line.endsWith('\r'))
            line.chop(1);
    // Only an exact line matches: with "[Satellites] " and its trailing space, nothing is loaded.
    const int section = lines.indexOf(QByteArray(SatellitesSection));
    if (section < 0)
        return;
    for (int i = section + 1; i < lines.size(); ++i) {
        const QByteArray name = lines[i].left(NameLineLimit);
        // The next section header ends the list.
        if (name.startsWith('['))
            break;
        if (name.isEmpty())
            continue;
        // A name listed twice is one satellite: it is shown and saved once.
        const TSat* sat = FindSatellite(catalogue, QString::fromLatin1(name));
        // Names missing from the catalogue are skipped.
        if (sat && !FindSatellite(&view.Satellites, QString::fromLatin1(name)))
            AddCopy(view, *sat);
    }
}

bool PersistFlatEarth(TEarthView& view, bool load, const TStation& station, PList* catalogue,
                      const TFlatEarthFiles& files, QString* error)
{
    if (load) {
        const QString defaultImage = DefaultBackground(files.TemplateDir);
        const QString marker = ReadRegistryString(kFlatEarthKey, "");
        if (marker.isEmpty() || marker == "0") {
            view.EarthImage = defaultImage;
            AddActiveAPTSatellites(view, station, catalogue);
            return true;
        }
        view.Modes = ReadInt("Modes");
        const QString image = ReadRegistryString(kFlatEarthKey, "EarthImage");
        const bool stale = image.isEmpty() || !QFileInfo::exists(image);
        // If the stored image was deleted and the default exists, the default is used; with no
        // default, the stale path stays.
        view.EarthImage = stale && !defaultImage.isEmpty() ? defaultImage : image;
        view.clNight = ReadInt("clNight");
        view.clSat = ReadInt("clSat");
        ReadFlatEarthSatellites(view, files.SatelliteFile, catalogue);
        return true;
    }

    // Once this marker is set, the next load reads the saved values rather than the defaults.
    WriteRegistryString(kFlatEarthKey, "", "1");
    WriteRegistryString(kFlatEarthKey, "Modes", QString::number(view.Modes));
    WriteRegistryString(kFlatEarthKey, "EarthImage", view.EarthImage);
    WriteRegistryString(kFlatEarthKey, "clNight", QString::number(view.clNight));
    WriteRegistryString(kFlatEarthKey, "clSat", QString::number(view.clSat));
    QByteArray out = QByteArray(SatellitesSection) + '\n';
    for (int i = 0; i < view.Satellites.Count; ++i)
        out += QByteArray(static_cast<const TSat*>(view.Satellites.Get(i))->Name) + '\n';
    QString reason;
    // The registry values are already written, even when the file write fails.
    if (!WriteFileAtomically(files.SatelliteFile, out, reason)) {
        if (error)
            *error = reason;
        return false;
    }
    return true;
}
