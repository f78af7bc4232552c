#include "DialogUnits.h"

#include "runtime/Cp1252.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPointer>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace qtdisplay {

namespace {

// Faces a declaration names that Debian does not ship, and what stands in
// for them, best first.
constexpr std::array<const char*, 3> kSansStandIns = { "Liberation Sans", "DejaVu Sans", "FreeSans" };

bool installed(const QStringList& families, const QString& family)
{
    return families.contains(family, Qt::CaseInsensitive);
}

QString closestInstalled(const QString& wanted)
{
    const QStringList families = QFontDatabase::families();
    if (!wanted.isEmpty() && installed(families, wanted))
        return wanted;
    for (const char* standIn : kSansStandIns) {
        if (installed(families, QString::fromLatin1(standIn)))
            return QString::fromLatin1(standIn);
    }
    return QFont().defaultFamily();
}

// The face found for each face asked for, until the installed fonts
// change: the list of every installed family is long to build and to search,
// and each control of each window asks again. GUI thread only.
class FoundFaces {
public:
    QString find(const QString& wanted)
    {
        watchFontChanges();
        auto it = m_found.find(wanted);
        if (it == m_found.end())
            it = m_found.emplace(wanted, closestInstalled(wanted)).first;
        return it->second;
    }

private:
    void watchFontChanges()
    {
        if (m_watched == qApp)
            return;
        m_found.clear();
        m_watched = qApp;
        if (qApp)
            QObject::connect(qApp, &QGuiApplication::fontDatabaseChanged, qApp, [this] { m_found.clear(); });
    }

    QPointer<QGuiApplication> m_watched;
    std::map<QString, QString> m_found;
};

}

QString resolvedFamily(std::string_view face)
{
    static FoundFaces found;
    return found.find(fromCp1252(face));
}

QFont resolveFont(const rt::FontDecl& decl, const QFont& fallback)
{
    QFont font = fallback;
    if (!decl.face.empty())
        font.setFamily(resolvedFamily(decl.face));
    if (decl.points > 0)
        font.setPointSize(decl.points);
    if (decl.weight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp(decl.weight, 1, 1000)));
    font.setStyleHint(QFont::SansSerif);
    return font;
}

DialogUnits::DialogUnits(const QFont& font)
{
    QFontMetrics metrics(font);
    m_x = metrics.averageCharWidth() / 4.0;
    m_y = metrics.height() / 8.0;
}

int DialogUnits::toX(int units) const { return static_cast<int>(std::lround(units * m_x)); }
int DialogUnits::toY(int units) const { return static_cast<int>(std::lround(units * m_y)); }
int DialogUnits::fromX(int pixels) const { return static_cast<int>(std::lround(pixels / m_x)); }
int DialogUnits::fromY(int pixels) const { return static_cast<int>(std::lround(pixels / m_y)); }

QColor colour(long bbggrr)
{
    if (bbggrr < 0)
        return {};
    return QColor(static_cast<int>(bbggrr & 0xFF), static_cast<int>((bbggrr >> 8) & 0xFF),
        static_cast<int>((bbggrr >> 16) & 0xFF));
}

namespace {

double luminance(const QColor& c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrastRatio(const QColor& a, const QColor& b)
{
    double la = luminance(a);
    double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}

QColor textColourOn(const QColor& background, const QColor& declared)
{
    if (declared.isValid())
        return declared;
    return contrastRatio(background, Qt::black) >= contrastRatio(background, Qt::white) ? QColor(Qt::black)
                                                                                        : QColor(Qt::white);
}

QString fromCp1252(std::string_view cp1252) { return QString::fromStdString(rt::toUtf8(cp1252)); }

std::string toCp1252(const QString& text) { return rt::fromUtf8(text.toStdString()); }

}
