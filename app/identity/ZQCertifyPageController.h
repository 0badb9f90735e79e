#pragma once
// What the certify screen's pages share: a plain table filling the page on the light grey ground, no
// separators or bounce, a 70-point footer so the last row clears the screen's bottom edge, fixed-height
// rows of one cell class, one row per record of the page, newest first. A page names its cell class and
// row height and gives each row its action; ZQCertifyPageControllerOf adds the typed page model.
#include "app/baselib/KelvoBaseViewController.h"
#include "host/graphics/Image.h"
#include "host/ui/TableView.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class ZQCertifyPageController : public KelvoBaseViewController,
                                public host::ui::TableViewDataSource,
                                public host::ui::TableViewDelegate {
public:
    static constexpr double kFooterHeight = 70;

    // Made on first read, filling the page's view.
    host::ui::TableView* tb();

    void viewDidLoad() override;
    void ui();

    int numberOfRows(host::ui::TableView&, int section) override;
    std::shared_ptr<host::ui::TableViewCell> cellForRow(host::ui::TableView& table, host::ui::IndexPath indexPath) override;
    std::optional<double> heightForRow(host::ui::TableView&, host::ui::IndexPath) override { return m_rowHeight; }

protected:
    ZQCertifyPageController(std::string cellClass, double rowHeight);

    virtual std::size_t recordCount() const = 0;
    // Fills a row of the page's cell class with record `row` and sets its action; false when the
    // dequeued row is not of that class.
    virtual bool configureRow(host::ui::TableViewCell& cell, std::size_t row) = 0;
    // A screenshot row's tap, for as long as the page lives: the preview of the row's picture, or
    // "没有截图" when the row has none.
    std::function<void(const host::ui::ImagePtr& image)> screenshotPreview();

private:
    std::string m_cellClass;
    double m_rowHeight;
    std::weak_ptr<host::ui::TableView> m_tb;
};

// A page over the records of one page model, shown in rows of class Cell: the rows are bound to their
// records here; the page adds the action of each row in setRowAction().
template <class PageModel, class Cell>
class ZQCertifyPageControllerOf : public ZQCertifyPageController {
public:
    using PageModelPtr = std::shared_ptr<PageModel>;

    const PageModelPtr& page() const { return m_page; }
    void setPage(PageModelPtr page) { m_page = std::move(page); }

protected:
    using ZQCertifyPageController::ZQCertifyPageController;

    virtual void setRowAction(Cell& cell) = 0;

    std::size_t recordCount() const override { return m_page ? m_page->items().size() : 0; }
    bool configureRow(host::ui::TableViewCell& cell, std::size_t row) override
    {
        auto* typed = dynamic_cast<Cell*>(&cell);
        if (!typed)
            return false;
        typed->bind(row < recordCount() ? m_page->items()[row] : nullptr);
        setRowAction(*typed);
        return true;
    }

private:
    PageModelPtr m_page;
};
