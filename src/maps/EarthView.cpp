/*
 * Carries the flat-earth view from loading a background to each frame and answers the mouse from
 * what the last frame left. LoadBackground makes the background and the work image, and Prepare
 * binds a station and calls Restart, which shades a fresh work image and asks for a full redraw.
 * Each Draw restarts first when the station moved, changed its name or its knownness, predicts
 * passes on their period, and lets DrawDayNight renew the work image. On a renewal or a full
 * redraw it puts the sun, moon and station on the work image and copies that to the canvas;
 * satellites go on the canvas last. The three stamps pace these steps, and FindObjectAt and
 * GetHintText read the rectangles and positions the last Draw stored.
 */
#include "maps/EarthView.h"

#include "imaging/MagickSupport.h"
#include "orbit/Catalogue.h"
#include "orbit/Sat.h"
#include "orbit/Satutil.h"
#include "platform/TickCount.h"

#include <QFileInfo>
#include <QPainter>
#include <cstring>

namespace {

// Left and top edges belong to a rectangle, right and bottom do not.
bool Holds(const QRect& r, int x, int y)
{
    // Right and bottom are excluded, so an all-zero rectangle holds no point and a mark never
    // drawn is never hit.
    return x >= r.left() && x < r.right() && y >= r.top() && y < r.bottom();
}

void SetHolderName(TSat& holder, const char* name)
{
    // A longer name is cut to fit the buffer and still ends with a terminator.
    std::snprintf(holder.Name, sizeof holder.Name, "%s", name);
}

}  // namespace

// The holders are told apart from satellites only by these names, which GetHintText compares.
TEarthView::TEarthView() : Sun(std::make_unique<TSat>()), Moon(std::make_unique<TSat>())
{
    SetHolderName(*Sun, "sun");
    SetHolderName(*Moon, "moon");
}

TEarthView::~TEarthView()
{
    ClearSatellites();
    FreeBitmaps();
}

void TEarthView::ClearSatellites()
{
    FreeSatellites(Satellites);
}

void TEarthView::FreeBitmaps()
{
    Background.reset();
    WorkImage.reset();
}

bool TEarthView::LoadBackground(const QString& file)
{
    // An empty name is refused before the file system is asked.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    // The program's safe reader: the format from the extension only, and no
    // picture so large that decoding it could exhaust the memory.
    TDisplayImage read = ReadDisplayImage(file);
    if (read.Result != TDisplayImage::Ok || read.Picture.isNull())
        return false;
    // The old bitmaps go here: if either new image is null below, the view is left without bitmaps
    // and IsReady turns false.
    FreeBitmaps();
    // The background is converted to 32 bits once, so ResetWorkImage can usually copy it without
    // converting again.
    auto background = std::make_unique<QImage>(read.Picture.convertToFormat(QImage::Format_RGB32));
    auto work = std::make_unique<QImage>(background->size(), QImage::Format_RGB32);
    if (background->isNull() || work->isNull())
        return false;
    Background = std::move(background);
    WorkImage = std::move(work);
    // The name is kept only once both bitmaps exist.
    EarthImage = file;
    return true;
}

bool TEarthView::Prepare(TStation* station, const QFont& font)
{
    // Without bitmaps the old station and font stay bound.
    if (!IsReady())
        return false;
    station_ = station;
    Font = font;
    return Restart();
}

bool TEarthView::Restart()
{
    // Zeroed stamps make shading, satellites and passes due at once, as 32-bit differences from
    // zero exceed the periods unless the tick count itself is still below them.
    DayNightStamp = SatelliteStamp = PassStamp = 0;
    // Short-circuit: with shading off DrawDayNight is not called and ResetWorkImage gives a clean
    // copy; with shading on a plain copy is tried only when shading did not renew the picture.
    const bool shaded = (Modes & evDayNight) && DrawDayNight();
    if (!shaded && !ResetWorkImage())
        return false;
    // Binding follows shading so the next Draw marks the station as it is now.
    BindStation();
    Modes |= evRedrawAll;
    return true;
}

bool TEarthView::HasStation() const
{
    // An unset IsStationKnown counts as known.
    return station_ && (!IsStationKnown || IsStationKnown());
}

void TEarthView::BindStation()
{
    stationBound_ = HasStation();
    TStation* station = stationBound_ ? station_ : nullptr;
    StationLongitude = station ? -station->Longitude : 0;  // the station keeps west positive
    StationLatitude = station ? station->Latitude : 0;
    StationName = station ? station->Name : QString();
    // The holders and every satellite take the new station, or null, and lose their marks, so
    // FindObjectAt finds nothing until the next draw.
    SetHolderName(*Sun, "sun");
    SetHolderName(*Moon, "moon");
    for (TSat* holder : {Sun.get(), Moon.get()}) {
        holder->SetStation(station);
        holder->IconRect = holder->FootprintRect = QRect(QPoint(0, 0), QPoint(0, 0));
    }
    for (int i = 0; i < Satellites.Count; ++i) {
        auto* sat = static_cast<TSat*>(Satellites.Get(i));
        sat->SetStation(station);
        sat->IconRect = sat->FootprintRect = QRect(QPoint(0, 0), QPoint(0, 0));
    }
}

bool TEarthView::StationChanged() const
{
    // Knownness flipping either way counts as a change; otherwise the place and name copied at
    // binding are compared with the station's current fields, so a station edited in place
    // restarts the view at the next Draw.
    if (HasStation() != stationBound_)
        return true;
    return stationBound_ && (StationLongitude != -station_->Longitude || StationLatitude != station_->Latitude ||
                             StationName != station_->Name);
}

void TEarthView::PredictPasses()
{
    if (!stationBound_)
        return;
    for (int i = 0; i < Satellites.Count; ++i) {
        auto* sat = static_cast<TSat*>(Satellites.Get(i));
        // TCA is searched from the AOS just found, so it comes after the AOS search.
        sat->PredictNextAOS(nullptr, NowUTC());
        sat->PredictLOS();
        sat->PredictTCA(sat->AOS);
    }
}

void TEarthView::Draw(QImage& canvas, bool full)
{
    // A changed station restarts the view first; if that fails nothing is drawn.
    if (!IsReady() || (StationChanged() && !Restart()))
        return;
    if (Modes & evRedrawAll)
        full = true;
    const std::uint32_t start = systime::TickCount();
    // Unsigned subtraction survives the tick count wrapping: a stamp of 0xFFFFFF00 and a tick of
    // 0x100 differ by 0x200, 512 ms.
    if (start - PassStamp > kPassPeriodMs) {
        PredictPasses();
        PassStamp = start;
    }
    // Returns false until 120 s have passed, leaving the work image with its old marks.
    const bool renewed = DrawDayNight();
    if (full || renewed) {
        if (Modes & evSun)
            DrawSun();
        if (Modes & evMoon)
            DrawMoon();
        if (stationBound_)
            DrawStation();
        QPainter painter(&canvas);
        // Source mode copies the pixels as they are, without blending them onto the old frame.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), *WorkImage);
    }
    // After a copy the old satellite marks are gone, so satellites are drawn at once without
    // restoring.
    DrawSatellites(canvas, full || renewed);
    // Cleared only here, so a Draw that returned early leaves the full redraw pending.
    Modes &= ~evRedrawAll;
}

bool TEarthView::IsRedrawDue() const
{
    if (!IsReady())
        return false;
    const std::uint32_t now = systime::TickCount();
    return now - DayNightStamp > kDayNightPeriodMs || now - SatelliteStamp > kSatellitePeriodMs;
}

QSize TEarthView::GetMapSize() const
{
    return Background ? Background->size() : QSize(0, 0);
}

TSat* TEarthView::FindObjectAt(int x, int y) const
{
    if (!IsReady())
        return nullptr;
    // Sun, moon, then satellites: where marks overlap the first hit wins, and a hidden sun or moon
    // is skipped even if its old rectangle remains.
    if ((Modes & evSun) && Holds(Sun->IconRect, x, y))
        return Sun.get();
    if ((Modes & evMoon) && Holds(Moon->IconRect, x, y))
        return Moon.get();
    for (int i = 0; i < Satellites.Count; ++i) {
        auto* sat = static_cast<TSat*>(Satellites.Get(i));
        if (Holds(sat->IconRect, x, y))
            return sat;
    }
    return nullptr;
}

QString TEarthView::GetHintText(TSat* object) const
{
    if (!object || !IsReady())
        return "";
    // Azimuths, elevations and passes are seen from the station: without
    // one only the places are told.
    if (std::strcmp(object->Name, "sun") == 0) {
        // The sun's azimuth and elevation text needs a station; the place under the sun is always
        // given.
        const QString seen = stationBound_ ? "\n" + object->GetSunText() : QString();
        return "The Sun" + seen + QString::asprintf("\nLon: %.2f\nLat: %.2f",
                                                    TSat::NormalizeLongitude(object->SunLongitude),
                                                    object->SunLatitude);
    }
    if (std::strcmp(object->Name, "moon") == 0) {
        const QString seen = stationBound_
                                 ? QString::asprintf("\nAz:%.2f El:%.2f", object->MoonAzimuth, object->MoonElevation)
                                 : QString();
        return "The Moon" + seen + QString::asprintf("\nLon: %.2f\nLat: %.2f",
                                                     TSat::NormalizeLongitude(object->Longitude), object->Latitude);
    }
    // Without a station only the name and position are told.
    QString text = QString::asprintf("%s\n%s", object->Name, qPrintable(object->GetPositionText()));
    if (!stationBound_)
        return text;
    // Local times: "hh:nn:ss", the AOS with its date unless it is today.
    constexpr int localTime = 0x10 | 0x2;
    constexpr int localTimeOrDate = 0x10 | 0x1;
    // A satellite above the horizon shows its present pass; otherwise the next pass is shown only
    // when both AOS and LOS were predicted.
    if (object->Elevation > 0)
        text += QString::asprintf("\nEl: %.2f\nAz: %.2f\nEl max: %.2f\nLOS: %s", object->Elevation,
                                  object->Azimuth, object->MaxElevation,
                                  qPrintable(TSat::DayNumberToText(object->LOS, localTime)));
    else if (object->AOS != 0 && object->LOS != 0)
        text += QString::asprintf("\nAOS: %s\nTCA: %s\nLOS: %s\nEl max: %.2f",
                                  qPrintable(TSat::DayNumberToText(object->AOS, localTimeOrDate)),
                                  qPrintable(TSat::DayNumberToText(object->TCA, localTime)),
                                  qPrintable(TSat::DayNumberToText(object->LOS, localTime)),
                                  object->MaxElevation);
    return text;
}

QString TEarthView::GetLonLatText(int x, int y) const
{
    if (!IsReady())
        return "";
    const int w = WorkImage->width(), h = WorkImage->height();
    if (w == 0 || h == 0 || x < 0 || x >= w || y < 0 || y >= h)
        return "";
    // On a 1000 x 500 map, point (750, 125) gives 750 * 0.36 - 180 = 90 east and 90 - 125 * 0.36 =
    // 45 north.
    return QString::asprintf("Lon: %.4f Lat: %.4f", x * 360.0 / w - 180.0, 90.0 - y * 180.0 / h);
}
