/*
 * Declares the data-source and delegate interfaces the table consults, and the table itself. The
 * table keeps a cached layout per section in m_geometry, guarded by m_geometryValid. On-screen
 * cells, headers and footers are tracked in maps keyed by index path or section number. Off-screen
 * cells wait in pools keyed by reuse identifier until dequeueReusableCell hands them out again.
 * The data source is held through a weak_ptr, so the table never keeps it alive and its owner
 * must.
 */
#pragma once
// A table: sections of rows in one column, asked of a data source and shaped by a delegate. Rows are
// cells made by dequeueReusableCell from the classes registered per reuse identifier and recycled as they
// scroll out of sight. Row heights are fixed (rowHeight), given per row by the delegate, or measured
// from the cell's constraints (kAutomaticDimension). Taps on rows select them and tell the delegate.
#include "host/ui/IndexPath.h"
#include "host/ui/ScrollView.h"
#include "host/ui/TableViewCell.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace host::ui {

class TableView;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    // The default of 1 means a source that only implements numberOfRows describes a single
    // section.
    virtual int numberOfSections(TableView&) { return 1; }
    virtual int numberOfRows(TableView&, int section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRow(TableView&, IndexPath indexPath) = 0;
    virtual std::optional<std::string> titleForHeader(TableView&, int section) { return std::nullopt; }
    virtual std::optional<std::string> titleForFooter(TableView&, int section) { return std::nullopt; }
};

class TableViewDelegate : public ScrollViewDelegate {
public:
    // nullopt: the table's own setting.
    virtual std::optional<double> heightForRow(TableView&, IndexPath) { return std::nullopt; }
    virtual std::optional<double> heightForHeader(TableView&, int section) { return std::nullopt; }
    virtual std::optional<double> heightForFooter(TableView&, int section) { return std::nullopt; }
    virtual std::shared_ptr<View> viewForHeader(TableView&, int section) { return nullptr; }
    virtual std::shared_ptr<View> viewForFooter(TableView&, int section) { return nullptr; }
    virtual void willDisplayCell(TableView&, TableViewCell&, IndexPath) {}
    // Defaults to true, so every row highlights unless the delegate overrides this.
    virtual bool shouldHighlightRow(TableView&, IndexPath) { return true; }
    // Return another index path to select that instead, nullopt to select nothing.
    virtual std::optional<IndexPath> willSelectRow(TableView&, IndexPath indexPath) { return indexPath; }
    virtual void didSelectRow(TableView&, IndexPath) {}
    virtual void didDeselectRow(TableView&, IndexPath) {}
};

enum class TableViewStyle { Plain = 0, Grouped = 1 };
enum class TableViewScrollPosition { None = 0, Top = 1, Middle = 2, Bottom = 3 };
enum class TableViewSeparatorStyle { None = 0, SingleLine = 1 };

class TableView : public ScrollView {
public:
    // A negative sentinel that no real height can equal; compare against it rather than using it
    // as a size.
    static constexpr double kAutomaticDimension = -1;
    using CellFactory = std::function<std::shared_ptr<TableViewCell>(const std::string& reuseIdentifier)>;
    using HeaderFooterFactory = std::function<std::shared_ptr<View>(const std::string& reuseIdentifier)>;

    explicit TableView(TableViewStyle style = TableViewStyle::Plain);
    TableView(const Rect& frame, TableViewStyle style);

    TableViewStyle style() const { return m_style; }

    // lock() yields null once the source has been destroyed, so callers must check the result.
    std::shared_ptr<TableViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<TableViewDataSource> source) { m_dataSource = std::move(source); }
    std::shared_ptr<TableViewDelegate> delegate() const;
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

    // Cell classes: T is made as T(TableViewCellStyle::Default, reuseIdentifier).
    void registerCell(const std::string& reuseIdentifier, CellFactory factory);
    template <class T>
    void registerCellClass(const std::string& reuseIdentifier)
    {
        // The factory captures nothing and only forwards the identifier, so T needs a constructor
        // taking (TableViewCellStyle, std::string) and must convert to TableViewCell.
        registerCell(reuseIdentifier, [](const std::string& id) { return std::make_shared<T>(TableViewCellStyle::Default, id); });
    }
    void registerHeaderFooter(const std::string& reuseIdentifier, HeaderFooterFactory factory);
    // A recycled cell of that identifier, a new one of its registered class, or null when none is registered.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier);
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier, IndexPath indexPath);
    std::shared_ptr<View> dequeueReusableHeaderFooterView(const std::string& reuseIdentifier);

    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height);
    double estimatedRowHeight() const { return m_estimatedRowHeight; }
    void setEstimatedRowHeight(double height) { m_estimatedRowHeight = height; }
    double sectionHeaderHeight() const { return m_sectionHeaderHeight; }
    void setSectionHeaderHeight(double height);
    double sectionFooterHeight() const { return m_sectionFooterHeight; }
    void setSectionFooterHeight(double height);
    void setEstimatedSectionHeaderHeight(double) {}
    void setEstimatedSectionFooterHeight(double) {}

    const std::shared_ptr<View>& tableHeaderView() const { return m_tableHeader; }
    void setTableHeaderView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& tableFooterView() const { return m_tableFooter; }
    void setTableFooterView(std::shared_ptr<View> view);

    TableViewSeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(TableViewSeparatorStyle style);
    const Color& separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(const Color& color) { m_separatorColor = color; }
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }

    void reloadData();
    void reloadRows(const std::vector<IndexPath>& indexPaths);
    void reloadSections(const std::vector<int>& sections);

    int numberOfSections() const;
    int numberOfRows(int section) const;
    Rect rectForRow(IndexPath indexPath);
    Rect rectForHeader(int section);
    Rect rectForFooter(int section);
    // The visible cell at the index path, if any.
    std::shared_ptr<TableViewCell> cellForRow(IndexPath indexPath);
    std::vector<std::shared_ptr<TableViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    std::optional<IndexPath> indexPathForRow(Point point);
    void scrollToRow(IndexPath indexPath, TableViewScrollPosition position, bool animated);

    // Returns the stored selection, not anything derived from the visible cells, so it still
    // answers when the selected row is off screen.
    std::optional<IndexPath> indexPathForSelectedRow() const { return m_selected; }
    void selectRow(std::optional<IndexPath> indexPath, bool animated, TableViewScrollPosition position);
    void deselectRow(IndexPath indexPath, bool animated);
    // What a tap on the row does: highlight, select, tell the delegate.
    void tapRow(IndexPath indexPath);

    void layoutSubviews() override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

private:
    // Cached vertical layout of one section: the header band, then a top and a height for each
    // row, then the footer band.
    struct SectionGeometry {
        double headerTop = 0, headerHeight = 0;
        std::vector<double> rowTops;
        std::vector<double> rowHeights;
        double footerTop = 0, footerHeight = 0;
    };
    void computeGeometry();
    void ensureGeometry();
    void recycle(const std::shared_ptr<TableViewCell>& cell);
    std::shared_ptr<TableViewCell> makeCell(IndexPath indexPath);
    double measureRow(IndexPath indexPath);
    void invalidateGeometry();

    TableViewStyle m_style;
    std::weak_ptr<TableViewDataSource> m_dataSource;
    std::map<std::string, CellFactory> m_cellFactories;
    std::map<std::string, HeaderFooterFactory> m_headerFactories;
    // Cells waiting to be handed out again, grouped by reuse identifier.
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> m_reusePool;
    std::map<std::string, std::vector<std::shared_ptr<View>>> m_headerPool;
    // Keyed by index path so cellForRow can look up a visible cell directly; std::map needs an
    // ordering on IndexPath.
    std::map<IndexPath, std::shared_ptr<TableViewCell>> m_visible;
    std::map<int, std::shared_ptr<View>> m_visibleHeaders;
    std::map<int, std::shared_ptr<View>> m_visibleFooters;
    std::vector<SectionGeometry> m_geometry;
    // Starts false, so the first use of the layout has to compute it.
    bool m_geometryValid = false;
    bool m_reloading = false;
    // The same 44 as the default frame height given to a new TableViewCell.
    double m_rowHeight = 44;
    double m_estimatedRowHeight = 0;
    double m_sectionHeaderHeight = 28;
    double m_sectionFooterHeight = 28;
    std::shared_ptr<View> m_tableHeader;
    std::shared_ptr<View> m_tableFooter;
    TableViewSeparatorStyle m_separatorStyle = TableViewSeparatorStyle::SingleLine;
    // The same gray that TableViewCell::draw uses for the disclosure chevron.
    Color m_separatorColor{0.78, 0.78, 0.8, 1};
    bool m_allowsSelection = true;
    std::optional<IndexPath> m_selected;
    // The row under the touch in progress, kept apart from m_selected so a touch can end or be
    // cancelled without disturbing the selection.
    std::optional<IndexPath> m_touchRow;
    // Starts at -1, a value no real width takes, so the first layout always sees the width as
    // changed.
    double m_lastWidth = -1;
};

using TableViewPtr = std::shared_ptr<TableView>;

} // namespace host::ui
