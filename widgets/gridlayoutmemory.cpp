/*
 * Keeps a GridUserLayout as one group of an INI file through QSettings: the order as a list, the
 * shown and hidden keys as two sorted lists, and the widths as sorted key=pixels strings. An empty
 * file or group name makes reading return an empty layout and writing or forgetting return false.
 */
#include "widgets/gridlayoutmemory.h"

#include <QSettings>

namespace varnel {

namespace {

// Stored widths outside this range are dropped when read.
constexpr int kNarrowest = 8;
constexpr int kWidest = 4000;

} // namespace

GridUserLayout readGridLayout(const QString &file, const QString &group) {
    GridUserLayout layout;
    if (file.isEmpty() || group.isEmpty())
        return layout;
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(group);
    layout.order = settings.value(QStringLiteral("order")).toStringList();
    for (const QString &key : settings.value(QStringLiteral("shown")).toStringList())
        layout.shown.insert(key, true);
    // Hidden is read second, so a key in both lists ends up hidden.
    for (const QString &key : settings.value(QStringLiteral("hidden")).toStringList())
        layout.shown.insert(key, false);
    for (const QString &entry : settings.value(QStringLiteral("widths")).toStringList()) {
        // Splitting at the last "=" lets a key contain "=": "A=B=120" gives the key "A=B" and 120
        // pixels. An index of -1 (no "=") or 0 (empty key) is rejected below.
        const qsizetype equals = entry.lastIndexOf(QLatin1Char('='));
        bool number = false;
        const int width = entry.mid(equals + 1).toInt(&number);
        if (equals > 0 && number && width >= kNarrowest && width <= kWidest)
            layout.widths.insert(entry.left(equals), width);
    }
    return layout;
}

bool writeGridLayout(const QString &file, const QString &group, const GridUserLayout &layout) {
    if (file.isEmpty() || group.isEmpty())
        return false;
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(group);
    settings.setValue(QStringLiteral("order"), layout.order);
    QStringList shown, hidden, widths;
    for (auto it = layout.shown.cbegin(); it != layout.shown.cend(); ++it)
        (it.value() ? shown : hidden) << it.key();
    for (auto it = layout.widths.cbegin(); it != layout.widths.cend(); ++it)
        widths << it.key() + QLatin1Char('=') + QString::number(it.value());
    // Sorting makes the file's lists independent of hash order, so an unchanged layout writes the
    // same text.
    shown.sort();
    hidden.sort();
    widths.sort();
    settings.setValue(QStringLiteral("shown"), shown);
    settings.setValue(QStringLiteral("hidden"), hidden);
    settings.setValue(QStringLiteral("widths"), widths);
    settings.endGroup();
    // Flushing now makes the status below reflect the write.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool forgetGridLayout(const QString &file, const QString &group) {
    if (file.isEmpty() || group.isEmpty())
        return false;
    QSettings settings(file, QSettings::IniFormat);
    // Removes the whole group, every key in it.
    settings.remove(group);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace varnel
