// The flat-earth view's drawing steps and pixel geometry.
#include "maps/EarthView.h"

#include "orbit/Sat.h"
#include "orbit/Satutil.h"
#include "platform/TickCount.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Turns a satellite's footprint in kilometres into an angle on the sphere in FootprintRing.
constexpr double EarthRadiusKm = 6378.135;
// 20 March 2005 12:33 UTC, a March equinox, as days since 30 December 1899.
constexpr double EquinoxEpoch = 38431.5229166667;
// A year of 365.25 days is one full turn of the sun's declination cycle.
constexpr double DaysPerYear = 365.25;
constexpr double RadiansPerDayOfYear = 0.0172024238389585;  // 2 pi / 365.25
constexpr double ObliquityDeg = 23.45;

// Example with size 100: -3 gives 0, 100 gives 99, 42 stays 42.
int Clamp(int value, int size)
{
    if (value < 0)
        return 0;
    return value >= size ? size - 1 : value;
}

bool IsEmpty(const QRect& r)
{
    // With right and bottom outside, an all-zero rectangle and one collapsed by clamping both
    // count as empty.
    return r.right() <= r.left() || r.bottom() <= r.top();
}

// setCoords keeps right and bottom as given, so right() returns the exclusive edge this code
// stores.
QRect Coords(int left, int top, int right, int bottom)
{
    QRect r;
    r.setCoords(left, top, right, bottom);
    return r;
}

// The area of a rectangle as Qt draws it (right and bottom outside).
QRect Area(const QRect& r)
{
    // Coordinates (10, 20, 30, 25) become a 20 x 5 area covering columns 10 to 29.
    return QRect(r.left(), r.top(), r.right() - r.left(), r.bottom() - r.top());
}

// The point of the earth under the moon (latitude, longitude east 0..360,
// degrees) at a day number, from the moon's ecliptic place: its declination,
// and its right ascension less the sidereal time at Greenwich.
void SubLunarPoint(double eclipticLonDeg, double eclipticLatDeg, double day, double& latDeg, double& lonDeg)
{
    // The obliquity shrinks slowly with time. Declination and right ascension come from the usual
    // ecliptic-to-equatorial conversion, and longitude is right ascension less Greenwich sidereal
    // time.
    const double jd = day + DayNumberJulianOffset;
    const double years = (jd - 2415020.5) / 365.2422;
    const double obliquity = (23.452294 - (0.46845 * years + 5.9e-7 * years * years) / 3600.0) * Pi / 180.0;
    const double lambda = eclipticLonDeg * Pi / 180.0, beta = eclipticLatDeg * Pi / 180.0;
    const double declination =
        std::asin(std::sin(beta) * std::cos(obliquity) + std::cos(beta) * std::sin(obliquity) * std::sin(lambda));
    const double rightAscension = std::atan2(
        std::sin(lambda) * std::cos(obliquity) - std::tan(beta) * std::sin(obliquity), std::cos(lambda));
    const double centuries = (jd - 2451545.0) / 36525.0;
    const double siderealDeg = 280.46061837 + 360.98564736629 * (jd - 2451545.0) +
                               (0.000387933 * centuries - centuries * centuries / 38710000.0) * centuries;
    latDeg = declination * 180.0 / Pi;
    // fmod keeps the sign of its dividend, so a result of -30 is lifted to 330.
    lonDeg = std::fmod(rightAscension * 180.0 / Pi - siderealDeg, 360.0);
    if (lonDeg < 0)
        lonDeg += 360.0;
}

QColor ToQColor(TColor colour)
{
    const TColor rgb = ResolveColor(colour);
    // The low byte of a TColor is red, the next green, the third blue.
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

}  // namespace

TColor ResolveColor(TColor colour)
{
    // Non-negative colours keep only their 24 colour bits.
    if (colour >= 0)
        return colour & 0xFFFFFF;
    // The system colours: 0x80000000 plus the index of the desktop's colour.
    static const struct {
        int Index;
        QPalette::ColorRole Role;
    } roles[] = {{1, QPalette::Window},      {4, QPalette::Window},          {5, QPalette::Base},
                 {7, QPalette::WindowText},  {8, QPalette::Text},            {13, QPalette::Highlight},
                 {14, QPalette::HighlightedText}, {15, QPalette::Button},    {16, QPalette::Dark},
                 {18, QPalette::ButtonText}, {20, QPalette::Light},          {23, QPalette::ToolTipText},
                 {24, QPalette::ToolTipBase}};
    // Only the low byte picks the palette role; an index not in the table falls back to the window
    // colour.
    const int index = colour & 0xFF;
    QPalette::ColorRole role = QPalette::Window;
    for (const auto& r : roles)
        if (r.Index == index)
            role = r.Role;
    // With no GUI application there is no palette, so black is used.
    const QColor c = qGuiApp ? QGuiApplication::palette().color(role) : QColor(Qt::black);
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

std::uint32_t PixelOfColor(TColor colour)
{
    const TColor rgb = ResolveColor(colour);
    // Red and blue change places: red 0x0000FF becomes pixel 0xFFFF0000, opaque with red in bits
    // 16 to 23.
    return 0xFF000000u | static_cast<std::uint32_t>((rgb & 0xFF) << 16) |
           static_cast<std::uint32_t>(rgb & 0xFF00) | static_cast<std::uint32_t>((rgb >> 16) & 0xFF);
}

// ---- pixel geometry ----

int TEarthView::LatToY(double latitudeDeg) const
{
    const int h = WorkImage ? WorkImage->height() : 0;
    // Latitude 90 is row 0, rounded half up and clamped: with h = 500, 45 north gives 125 and 90
    // south gives 500, clamped to 499.
    return Clamp(static_cast<int>(std::floor(h * (90.0 - latitudeDeg) / 180.0 + 0.5)), h);
}

int TEarthView::LonToX(double longitudeDegEast) const
{
    const int w = WorkImage ? WorkImage->width() : 0;
    // Longitude -180 is column 0: with w = 1000, 90 east gives 750.
    return Clamp(static_cast<int>(std::floor(w * (longitudeDegEast + 180.0) / 360.0 + 0.5)), w);
}

QRect TEarthView::RectAround(int x, int y, int halfWidth, int halfHeight) const
{
    const QSize size = GetMapSize();
    // Each edge is clamped separately, so a mark near the map's edge shrinks instead of moving.
    return Coords(Clamp(x - halfWidth, size.width()), Clamp(y - halfHeight, size.height()),
                  Clamp(x + halfWidth, size.width()), Clamp(y + halfHeight, size.height()));
}

QRect TEarthView::GrowRect(const QRect& r, int dx, int dy) const
{
    const QSize size = GetMapSize();
    return Coords(Clamp(r.left() - dx, size.width()), Clamp(r.top() - dy, size.height()),
                  Clamp(r.right() + dx, size.width()), Clamp(r.bottom() + dy, size.height()));
}

QRect TEarthView::UnionRects(const QRect& a, const QRect& b)
{
    // The bounding box of both, edge by edge.
    return Coords(std::min(a.left(), b.left()), std::min(a.top(), b.top()), std::max(a.right(), b.right()),
                  std::max(a.bottom(), b.bottom()));
}

QRect TEarthView::IconSourceRect(int x, int y, int halfWidth, int halfHeight) const
{
    const QSize size = GetMapSize();
    const int w = size.width(), h = size.height();
    // Matches RectAround's clamping: a 37 x 26 icon (half sizes 18, 13) at x = 5 gives screen
    // columns 0 to 23 and source columns 13 to 36. At x = 995 on a 1000-wide map it gives screen
    // columns 977 to 999 and source columns 0 to 22.
    return Coords(x - halfWidth < 0 ? halfWidth - x : 0, y - halfHeight < 0 ? halfHeight - y : 0,
                  x + halfWidth > w - 1 ? halfWidth + (w - 1 - x) : 2 * halfWidth,
                  y + halfHeight > h - 1 ? halfHeight + (h - 1 - y) : 2 * halfHeight);
}

const std::array<double, 361>& TEarthView::CosineTable()
{
    static const std::array<double, 361> table = [] {
        std::array<double, 361> t{};
        // Rounding makes the cosines of 90 and 270 degrees exactly zero instead of about 6e-17.
        for (int i = 0; i <= 360; ++i)
            t[i] = std::round(std::cos(i * Pi / 180.0) * 1e15) / 1e15;
        return t;
    }();
    return table;
}

// ---- the work image: background, night, sun, moon, station ----

bool TEarthView::ResetWorkImage()
{
    if (!Background || Background->isNull())
        return false;
    // The work image is made anew only when its size or format differs; otherwise its pixels are
    // overwritten.
    if (!WorkImage || WorkImage->size() != Background->size() || WorkImage->format() != QImage::Format_RGB32)
        WorkImage = std::make_unique<QImage>(Background->size(), QImage::Format_RGB32);
    if (WorkImage->isNull())
        return false;
    // Background is already 32-bit after LoadBackground, so this is normally the image itself, not
    // a conversion.
    const QImage source = Background->format() == QImage::Format_RGB32
                              ? *Background
                              : Background->convertToFormat(QImage::Format_RGB32);
    // One block copy works because both images share size and format, hence the same line stride.
    std::memcpy(WorkImage->bits(), source.constBits(), static_cast<size_t>(source.sizeInBytes()));
    return true;
}

bool TEarthView::DrawDayNight()
{
    const std::uint32_t now = systime::TickCount();
    // The stamp moves only when the reset succeeded, so a failed reset is tried again at the next
    // call.
    if (now - DayNightStamp < kDayNightPeriodMs || !ResetWorkImage())
        return false;
    DayNightStamp = now;
    // With shading off a plain copy still counts as renewed, which makes Draw redraw the sun, moon
    // and station.
    if (!(Modes & evDayNight))
        return true;

    const int w = WorkImage->width(), h = WorkImage->height();
    const double t = NowUTC();
    const double sinceEquinox = t - EquinoxEpoch;
    // Whole years since the epoch are removed: 800.3 days gives 2 years and 800.3 - 730.5 = 69.8
    // days into the year.
    const double years = std::trunc(std::trunc(sinceEquinox) / DaysPerYear);
    const double dayOfYear = sinceEquinox - DaysPerYear * years;  // days since the last March equinox
    // The sub-solar column follows the fraction of the UTC day: at 06:00 (0.25) on a 1000-wide map
    // it is 750, longitude 90 east.
    double subSolarX = w - w * (t - std::trunc(t));
    if (subSolarX < 0)
        subSolarX += w;
    // A quarter year after the equinox, day 91.3, gives a sine of 1 and a declination of 23.45
    // degrees.
    double declination = std::asin(std::sin(ObliquityDeg * Pi / 180.0) * std::sin(dayOfYear * RadiansPerDayOfYear));
    // At the equinox tan(0) would make every row half day, half night by
    // accident of rounding; a tiny declination keeps the arithmetic defined.
    if (declination == 0)
        declination = 1e-6;

    for (int r = 0; r < h; ++r) {
        // Starting just below 90 keeps tan finite on the top row.
        double latitudeDeg = 89.9999 - r * 180.0 / h;
        if (latitudeDeg == 0)
            latitudeDeg = 1e-6;
        // The cosine of half the day's hour angle, clamped for polar day and night. At the equator
        // it is 0, giving 12 hours. At 80 north with declination 23.45 it is about -2.46, clamped
        // to -1, giving 24 hours.
        const double cosHourAngle =
            std::clamp(-std::tan(declination) * std::tan(latitudeDeg * Pi / 180.0), -1.0, 1.0);
        const double dayHours = 2.0 * std::acos(cosHourAngle) * 12.0 / Pi;
        if (std::trunc(dayHours) == 24)
            continue;  // the sun never sets on this row
        auto* row = reinterpret_cast<std::uint32_t*>(WorkImage->scanLine(r));
        if (!row)
            break;
        // Polar night: the whole row is shaded.
        if (dayHours == 0) {
            DarkenSpan(row, 0, w);
            continue;
        }
        // The day is a band of columns centred on the sub-solar column, and night is the rest.
        // With w = 1000 and dayWidth 500: sun at 900 wraps right and shades [150, 649); sun at 500
        // shades [0, 249) and [750, 1000); sun at 100 wraps left and shades [350, 850).
        const double dayWidth = w * dayHours / 24.0;
        const double left = subSolarX - dayWidth / 2.0;
        if (left + dayWidth >= w) {
            DarkenSpan(row, static_cast<int>(std::trunc(left + dayWidth - w)), static_cast<int>(std::trunc(left - 1)));
        } else if (left > 0) {
            DarkenSpan(row, 0, static_cast<int>(std::trunc(left - 1)));
            DarkenSpan(row, static_cast<int>(std::trunc(left + dayWidth)), w);
        } else {
            DarkenSpan(row, static_cast<int>(std::trunc(left + dayWidth)), static_cast<int>(std::trunc(w + left)));
        }
    }
    return true;
}

void TEarthView::DarkenSpan(std::uint32_t* row, int from, int to) const
{
    const int w = WorkImage ? WorkImage->width() : 0;
    // ANDing keeps only the night colour's bits. The default 0xFF0000 becomes pixel 0xFF0000FF, so
    // only blue and alpha survive.
    const std::uint32_t night = PixelOfColor(clNight);
    // Spans reaching past either end are cut to the row.
    for (int c = std::max(from, 0); c < to && c < w; ++c)
        row[c] &= night;
}

void TEarthView::DrawHolder(TSat& holder, const QImage* icon, double latitudeDeg, double longitudeDeg)
{
    // The hit rectangle is clamped, but the icon is drawn whole and the painter clips it; without
    // an icon the rectangle is empty and never hit.
    const int y = LatToY(latitudeDeg), x = LonToX(longitudeDeg);
    const int hw = icon ? icon->width() / 2 : 0, hh = icon ? icon->height() / 2 : 0;
    holder.IconRect = RectAround(x, y, hw, hh);
    if (!icon || IsEmpty(holder.IconRect))
        return;
    QPainter painter(WorkImage.get());
    painter.drawImage(QPoint(x - hw, y - hh), *icon);
}

void TEarthView::DrawSun()
{
    Sun->ComputeSunPosition(0);
    DrawHolder(*Sun, SunIcon, Sun->SunLatitude, TSat::NormalizeLongitude(Sun->SunLongitude));
}

void TEarthView::DrawMoon()
{
    // The moon's place in the sky is given on the ecliptic; the map shows the
    // point of the earth it stands above, kept in the holder's position.
    const double day = DateTimeToDayNumber(0);
    Moon->ComputeMoonPosition(day);
    // The point under the moon goes into the holder's Latitude and Longitude, which GetHintText
    // reads.
    SubLunarPoint(Moon->MoonLongitude, Moon->MoonLatitude, day, Moon->Latitude, Moon->Longitude);
    DrawHolder(*Moon, MoonIcon, Moon->Latitude, TSat::NormalizeLongitude(Moon->Longitude));
}

void TEarthView::DrawStation()
{
    const int y = LatToY(StationLatitude), x = LonToX(StationLongitude);
    QPainter painter(WorkImage.get());
    painter.setPen(QPen(ToQColor(clSat), 1, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    // A 9 x 9 diagonal cross centred on the station.
    painter.drawLine(x - 4, y - 4, x + 4, y + 4);
    painter.drawLine(x - 4, y + 4, x + 4, y - 4);
    if (StationName.isEmpty())
        return;
    painter.setFont(Font);
    const QFontMetrics metrics(Font);
    const int width = metrics.horizontalAdvance(StationName);
    // The baseline sits ascent plus 5 px below the station, so the text's top starts 5 px under
    // the cross.
    painter.drawText(x - width / 2, y + 5 + metrics.ascent(), StationName);
}

// ---- satellites, straight onto the host's back buffer ----

const QImage& TEarthView::MaskedSatIcon()
{
    // The mask is rebuilt on first use and whenever the icon's cache key changes. Pure white
    // becomes 0, fully transparent, so the map shows through when blended.
    if (maskedSatIconKey_ != SatIcon->cacheKey() || maskedSatIcon_.isNull()) {
        maskedSatIcon_ = SatIcon->convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < maskedSatIcon_.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(maskedSatIcon_.scanLine(y));
            for (int x = 0; x < maskedSatIcon_.width(); ++x)
                if ((line[x] & 0xFFFFFF) == 0xFFFFFF)
                    line[x] = 0;
        }
        maskedSatIconKey_ = SatIcon->cacheKey();
    }
    return maskedSatIcon_;
}

void TEarthView::DrawSatellites(QImage& canvas, bool now)
{
    if (!Satellites.Count || !SatIcon || SatIcon->isNull() || !IsReady())
        return;
    const std::uint32_t tick = systime::TickCount();
    // Before the 3 s period is up nothing is restored, so the old marks stay.
    if (!now && tick - SatelliteStamp < kSatellitePeriodMs)
        return;
    SatelliteStamp = tick;

    const int ihw = SatIcon->width() / 2, ihh = SatIcon->height() / 2;
    // Either footprint bit makes rings possible; DrawFootprint decides each satellite for the
    // when-up mode.
    const bool rings = Modes & (evFootprintsAlways | evFootprintsWhenUp);
    QPainter painter(&canvas);
    if (!now) {
        // Restore what the last marks covered. Rectangles are clamped to the
        // last column and row, where a ring may still have drawn: those are
        // restored too.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (int i = 0; i < Satellites.Count; ++i) {
            const auto* sat = static_cast<const TSat*>(Satellites.Get(i));
            // A footprint rectangle, when set, already covers the icon and name, so it alone is
            // restored. The work image holds everything but the satellites.
            const QRect& old = rings && !IsEmpty(sat->FootprintRect) ? sat->FootprintRect : sat->IconRect;
            if (!IsEmpty(old))
                painter.drawImage(old.topLeft(), *WorkImage, old);
        }
        // Blending again lets the masked icon's transparent pixels show the map.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter.setFont(Font);
    painter.setPen(QPen(ToQColor(clSat), 1, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    const QFontMetrics metrics(Font);
    const QImage& icon = MaskedSatIcon();
    const double day = DateTimeToDayNumber(0);

    for (int i = 0; i < Satellites.Count; ++i) {
        auto* sat = static_cast<TSat*>(Satellites.Get(i));
        // Cleared first, so a satellite whose ring is not drawn this time restores only its icon
        // and name next time.
        sat->FootprintRect = Coords(0, 0, 0, 0);
        sat->Time = day;
        sat->ComputePosition();
        const int y = LatToY(sat->Latitude), x = LonToX(TSat::NormalizeLongitude(sat->Longitude));
        const QRect iconRect = RectAround(x, y, ihw, ihh);
        sat->IconRect = iconRect;
        if (IsEmpty(iconRect))
            continue;
        // Only the part of the icon inside the clamped rectangle is drawn.
        painter.drawImage(iconRect.topLeft(), icon, Area(IconSourceRect(x, y, ihw, ihh)));

        const QString name = QString::fromLatin1(sat->Name);
        const int cx = metrics.horizontalAdvance(name), cy = metrics.height();
        // The name's rectangle is centred below the icon and clamped; it is empty when its centre
        // lies below the map's last row.
        const QRect label = RectAround(x, y + ihh + cy / 2, cx / 2, cy / 2);
        if (IsEmpty(label))
            continue;  // no room for the name below the icon: no name, no ring
        // Clipping keeps the text inside the clamped label, which is all the next restore covers.
        painter.setClipRect(Area(label));
        painter.drawText(x - cx / 2, y + ihh + metrics.ascent(), name);
        painter.setClipping(false);
        // The hit and restore rectangle grows to the icon and name plus 2 px.
        sat->IconRect = GrowRect(Coords(std::min(iconRect.left(), label.left()), iconRect.top(),
                                        std::max(iconRect.right(), label.right()),
                                        std::max(iconRect.bottom(), label.bottom())),
                                 2, 2);
        if (rings)
            DrawFootprint(sat, painter);
    }
}

TEarthView::TRing TEarthView::FootprintRing(const TSat& sat) const
{
    TRing ring;
    const QSize size = GetMapSize();
    const int w = size.width(), h = size.height();
    // The footprint is taken as a diameter: 5000 km gives 2500 / 6378.135, about 0.392 radians or
    // 22.5 degrees.
    const double beta = (sat.Footprint / 2.0) / EarthRadiusKm;  // the ring's angular radius
    const double phi = sat.Latitude * Pi / 180.0, lambda = sat.Longitude * Pi / 180.0;
    const auto& cosine = CosineTable();
    int left = w, top = h, right = 0, bottom = 0;
    ring.Points.reserve(360);
    for (int i = 0; i < 360; ++i) {
        // Latitude of the point i degrees round the ring, by the spherical law of cosines.
        const double phiI = std::asin(std::sin(phi) * std::cos(beta) + cosine[i] * std::sin(beta) * std::cos(phi));
        double lambdaI;
        // The first and middle points head north and south: when the ring covers that pole, the
        // point lies beyond it, half a turn from the centre's longitude.
        if ((i == 0 && Pi / 2 - phi < beta) || (i == 180 && Pi / 2 + phi < beta)) {
            lambdaI = lambda + Pi;  // the pole lies inside the ring
        } else {
            const double divisor = std::cos(phi) * std::cos(phiI);
            // q is the cosine of the longitude difference. A zero divisor, from a point at a pole,
            // counts as no difference, and rounding past plus or minus 1 does too.
            const double q = divisor == 0 ? 1.0 : (std::cos(beta) - std::sin(phi) * std::sin(phiI)) / divisor;
            if (std::fabs(q) >= 1)
                lambdaI = lambda;
            else
                lambdaI = i <= 180 ? lambda - std::acos(q) : lambda + std::acos(q);
        }
        while (lambdaI < 0)
            lambdaI += 2 * Pi;
        while (lambdaI > 2 * Pi)
            lambdaI -= 2 * Pi;
        const double phiDeg = phiI * 180.0 / Pi, lambdaDeg = lambdaI * 180.0 / Pi;
        // On a 1000-wide map a longitude of 0 gives column 500, 90 gives 750 and 270 gives 250.
        const double f = 360.0 - lambdaDeg;
        const int x = Clamp(static_cast<int>(f > 180 ? std::floor(w - w * (f - 180) / 360.0 + 0.5)
                                                     : std::floor(w / 2 - w * f / 360.0 + 0.5)),
                            w);
        const int y = Clamp(static_cast<int>(std::floor(h / 2 - h * phiDeg / 180.0 + 0.5)), h);
        // A jump of half the map or more: the ring crossed the map's edge.
        const bool penDown = i > 0 && std::abs(x - ring.Points.back().At.x()) < w / 2;
        ring.Points.push_back({QPoint(x, y), penDown});
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    }
    ring.Bounds = Coords(left, top, right, bottom);
    // The closing line is drawn only when the last and first points are within half the map of
    // each other.
    ring.Closed = std::abs(ring.Points.back().At.x() - ring.Points.front().At.x()) < w / 2;
    return ring;
}

void TEarthView::DrawFootprint(TSat* sat, QPainter& canvas)
{
    // Without a station nothing is known to be up.
    if ((Modes & evFootprintsWhenUp) && (!stationBound_ || sat->Elevation < 0))
        return;
    // Reached with only the always bit set, or with the when-up bit for a satellite at or above a
    // bound station's horizon; the when-up bit wins when both are set.
    canvas.setPen(QPen(ToQColor(clSat), 1, Qt::SolidLine));
    const TRing ring = FootprintRing(*sat);
    for (size_t i = 1; i < ring.Points.size(); ++i)
        if (ring.Points[i].PenDown)
            canvas.drawLine(ring.Points[i - 1].At, ring.Points[i].At);
    // The ring's bounds joined with the icon and name, grown 3 px, are what the next restore
    // covers.
    sat->FootprintRect = GrowRect(UnionRects(ring.Bounds, sat->IconRect), 3, 3);
    if (ring.Closed)
        canvas.drawLine(ring.Points.back().At, ring.Points.front().At);
}
