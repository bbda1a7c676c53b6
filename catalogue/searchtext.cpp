/*
 * Folds the search box's text into the form the server searches on and checks that it is long
 * enough to send.
 */
#include "searchtext.h"

namespace varnel {

QString foldSearchText(const QString &typed) {
    QString text = typed;
    for (QChar &c : text) {
        switch (c.unicode()) {
        case u'ğ': c = u'g'; break;
        case u'ü': c = u'u'; break;
        case u'ş': c = u's'; break;
        case u'ö': c = u'o'; break;
        case u'ç': c = u'c'; break;
        case u'Ğ': c = u'G'; break;
        case u'Ü': c = u'U'; break;
        case u'Ş': c = u'S'; break;
        case u'İ': c = u'I'; break;
        case u'Ö': c = u'O'; break;
        case u'Ç': c = u'C'; break;
        case u'ı': c = u'I'; break;
        default: break;
        }
    }
    // Upper-casing comes after the table, so "şaft" becomes "saft" and then "SAFT"; letters not in
    // the table keep Qt's own case mapping.
    return text.toUpper();
}

// Blanks around the text do not count, so "  ab  " has 2 characters and fails.
bool searchTextLongEnough(const QString &text) { return text.trimmed().size() >= 3; }

} // namespace varnel
