#pragma once

#include <QIcon>
#include <QString>

#include <initializer_list>

class QWidget;

namespace varnel {

// Stock status codes 0 to 6 (and an unknown/empty status) as icons, with the description a
// grid shows where it shows values as text.
QIcon stockStatusIcon(int code, bool known = true);
QString stockStatusDescription(int code);

// Badges of the flag columns: has a picture, new item, on campaign. Drawn once.
QIcon pictureIcon();
QIcon newItemIcon();
QIcon campaignIcon();

// A legend row: "Durum Açıklaması:    " and an icon with its caption per entry, captions kept
// with their blanks.
struct StatusLegendEntry {
    int code;
    const char *caption; // UTF-8
};
QWidget *makeStatusLegend(std::initializer_list<StatusLegendEntry> entries, QWidget *parent);

} // namespace varnel
