/*
 * Lists the offered languages in a table, with the check image shown on the current user language.
 * Choosing a different language stores it and rebuilds the app state. viewDidLoad fills m_datas
 * before calling ui(). ui() creates the table lazily through tb(), which makes this controller the
 * table's data source and delegate, and rows are then read from m_datas by index.
 */
#include "app/shell/ZQLanguageController.h"

#include "app/core/DataManager.h"
#include "app/core/TestManager.h"
#include "app/core/Util.h"
#include "app/identity/ZQDIAccessCell.h"
#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/ZQBundle.h"
#include "app/sharedui/ZQIconFont.h"
#include "app/sharedui/ZQLanguageConfig.h"
#include "app/sharedui/ZQRestartFlow.h"
#include "host/foundation/Log.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"

using namespace host::ui;

ZQLanguageController::ZQLanguageController() { setClassName("ZQLanguageController"); }

void ZQLanguageController::viewDidLoad()
{
    ZQBaseViewController::viewDidLoad();
    // Arabic, which the language settings also know, is not offered.
    m_datas = {
        {"zh-Hans", "简体中文"}, {"zh-Hant-HK", "繁體中文（香港）"}, {"zh-Hant-TW", "繁體中文（台湾）"},
        {"en", "English"},       {"id", "Bahasa Indonesia"},      {"ja", "日本語"},
        {"ru", "русский"},
    };
    ui();
}

void ZQLanguageController::ui()
{
    navTitleLabel()->setText(ZQLocalized("语言"));
    view()->addSubview(tb());
    // The table fills the whole view and is pushed below the nav bar by its top inset. The nav
    // view is then raised so it stays above the scrolling rows.
    makeConstraints(*tb(), [&](ConstraintMaker& make) { make.edges().equalTo(view()); });
    tb()->setContentInset({getNavHeight(), 0, 0, 0});
    view()->bringSubviewToFront(navView().get());
}

const std::shared_ptr<TableView>& ZQLanguageController::tb()
{
    if (!m_tb) {
        m_tb = std::make_shared<TableView>(TableViewStyle::Plain);
        m_tb->setRowHeight(55);
        m_tb->setSeparatorStyle(TableViewSeparatorStyle::None);
        m_tb->setAccessibilityIdentifier("languageTable");
        auto self = sharedAs<ZQLanguageController>();
        m_tb->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
        m_tb->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    }
    return m_tb;
}

int ZQLanguageController::numberOfRows(TableView&, int) { return static_cast<int>(m_datas.size()); }

std::shared_ptr<TableViewCell> ZQLanguageController::cellForRow(TableView& table, IndexPath indexPath)
{
    // A reused cell keeps its earlier state, so every field below is set for every row, including
    // whether the check image is visible.
    auto cell = std::dynamic_pointer_cast<ZQDIAccessCell>(table.dequeueReusableCell(ZQDIAccessCell::kReuseIdentifier));
    if (!cell)
        cell = std::make_shared<ZQDIAccessCell>(TableViewCellStyle::Default, ZQDIAccessCell::kReuseIdentifier, "duihao");
    const auto& row = m_datas.at(static_cast<std::size_t>(indexPath.row));
    cell->sepLine()->setHidden(true);
    cell->tLabel()->setText(row.value);
    cell->accessImg()->setHidden(row.key != ZQLanguageConfig::userLanguage());
    // Odd rows get the light grey background and even rows white: row 0 is white, row 1 grey, row
    // 2 white.
    cell->contentView().setBackgroundColor(indexPath.row % 2 == 1 ? ColorCategory::zq_colorWithHexString("FAFAFA")
                                                                  : Color::white());
    return cell;
}

void ZQLanguageController::didSelectRow(TableView& table, IndexPath indexPath)
{
    table.deselectRow(indexPath, false);
    const auto& key = m_datas.at(static_cast<std::size_t>(indexPath.row)).key;
    // Tapping the language already in use only deselects the row, and no restart happens.
    if (key == ZQLanguageConfig::userLanguage())
        return;
    LOG_INFO("切换语言：{}", key);
    // The new language is stored before reloadApp, so the rebuilt catalogue and the start screen
    // read it.
    ZQLanguageConfig::setUserLanguage(key);
    reloadApp();
}

void ZQLanguageController::reloadApp()
{
    // The catalogue first, so its titles are those of the new language.
    TestManager::sharedInstance().initTestItemArray();
    ZQRestartFlow::clearInspection();
    ZQIconFont::resetIconMap();
    // Clears the stored model value and removes the pre-check flag and answers, so the restarted
    // flow begins without them.
    Util::enSaveForKeyWithStringValue("ModelOfA", std::string_view(""));
    Util::removeValueForKey("ZQIsPrecheckKey");
    Util::removeValueForKey("QUESTION_ARRAY");
    ZQRestartFlow::showStartScreen(navigationController());
}
