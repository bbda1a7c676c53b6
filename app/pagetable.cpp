#include "pagetable.h"

#include "account/balancespage.h"
#include "account/previousorderspage.h"
#include "account/statementpage.h"
#include "catalogue/stocklistpage.h"
#include "ordering/basketpage.h"
#include "shell/page.h"

namespace varnel {

namespace {

template <class P>
Page *make(const PageContext &context, QWidget *parent) {
    return new P(context, parent);
}

// A tab whose page is still to come: shown empty, as the window is designed.
Page *comingPage(const PageContext &, QWidget *parent) { return new Page(parent); }

const PageRow kPages[] = {
    {"sstoklistesi", "Stok Listesi", QStyle::SP_FileDialogContentsView, make<StockListPage>, "gifstokara"},
    {"ssepet", "Sepet", QStyle::SP_DialogSaveButton, make<BasketPage>},
    {"sonceki", "Önceki Siparişler", QStyle::SP_FileDialogDetailedView, make<PreviousOrdersPage>, "gifoncekiler"},
    {"sccariekstre", "Cari Ekstre", QStyle::SP_FileDialogListView, make<StatementPage>, "gifekstre"},
    {"syeniler", "Yeni Stoklar", QStyle::SP_FileDialogNewFolder, comingPage, "gifyeniler"},
    {"skampanyali", "Kampanyalı Stoklar", QStyle::SP_DialogApplyButton, comingPage, "gifkampanyali", 4},
    {"sTabSheetduyuru", "Duyurular", QStyle::SP_MessageBoxInformation, comingPage, "gifduyuru"},
    {"sTabbakiyeler", "Bakiyeler", QStyle::SP_FileDialogInfoView, make<BalancesPage>},
    {"ss", "Sanal Pos", QStyle::SP_DriveNetIcon, comingPage},
};

} // namespace

std::span<const PageRow> pageTable() { return kPages; }

} // namespace varnel
