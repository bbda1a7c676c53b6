/*
 * Lists the main window's tabs in their order: object name, caption, style icon, a factory and,
 * optionally, a busy image name and a user kind that does not get the tab. Real pages come from a
 * template that forwards the shared context; tabs without a page yet get an empty Page.
 */
#include "pagetable.h"

#include "account/balancespage.h"
#include "account/previousorderspage.h"
#include "account/statementpage.h"
#include "catalogue/stocklistpage.h"
#include "ordering/basketpage.h"
#include "shell/page.h"

namespace varnel {

namespace {

// make<P> gives each page type a plain function matching PageRow::make, forwarding the shared
// context and parent to P's constructor.
template <class P>
Page *make(const PageContext &context, QWidget *parent) {
    return new P(context, parent);
}

// A tab whose page is still to come: shown empty, as the window is designed.
Page *comingPage(const PageContext &, QWidget *parent) { return new Page(parent); }

// Row order is tab order and the index order the window relies on. The campaigns row's 4 is the
// user kind that does not get that tab. Rows with no busy image leave it null.
const PageRow kPages[] = {
    {"stockListPage", "Stok Listesi", QStyle::SP_FileDialogContentsView, make<StockListPage>, "stockSearchBusy"},
    {"basketPage", "Sepet", QStyle::SP_DialogSaveButton, make<BasketPage>},
    {"previousOrdersPage", "Önceki Siparişler", QStyle::SP_FileDialogDetailedView, make<PreviousOrdersPage>, "previousOrdersBusy"},
    {"statementPage", "Cari Ekstre", QStyle::SP_FileDialogListView, make<StatementPage>, "statementBusy"},
    {"newItemsPage", "Yeni Stoklar", QStyle::SP_FileDialogNewFolder, comingPage, "newItemsBusy"},
    {"campaignsPage", "Kampanyalı Stoklar", QStyle::SP_DialogApplyButton, comingPage, "campaignsBusy", 4},
    {"announcementsPage", "Duyurular", QStyle::SP_MessageBoxInformation, comingPage, "announcementsBusy"},
    {"balancesPage", "Bakiyeler", QStyle::SP_FileDialogInfoView, make<BalancesPage>},
    {"virtualPosPage", "Sanal Pos", QStyle::SP_DriveNetIcon, comingPage},
};

} // namespace

std::span<const PageRow> pageTable() { return kPages; }

} // namespace varnel
