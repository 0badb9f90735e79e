#pragma once
// The in-app language list. Choosing another language throws the inspection in progress away and
// starts the flow over at the start screen, so the test catalogue, the icon map and the start-up data
// are built again in the new language.
#include "app/sharedui/ZQBaseViewController.h"
#include "host/ui/TableView.h"

#include <memory>
#include <string>
#include <vector>

class ZQLanguageController : public ZQBaseViewController,
                             public host::ui::TableViewDataSource,
                             public host::ui::TableViewDelegate {
public:
    struct Language {
        std::string key;   // the language code
        std::string value; // the language's own name
    };

    ZQLanguageController();

    void viewDidLoad() override;
    void ui();
    void reloadApp();

    const std::vector<Language>& datas() const { return m_datas; }
    // Made on first read.
    const std::shared_ptr<host::ui::TableView>& tb();

    int numberOfRows(host::ui::TableView&, int section) override;
    std::shared_ptr<host::ui::TableViewCell> cellForRow(host::ui::TableView&, host::ui::IndexPath indexPath) override;
    void didSelectRow(host::ui::TableView&, host::ui::IndexPath indexPath) override;

private:
    std::vector<Language> m_datas;
    std::shared_ptr<host::ui::TableView> m_tb;
};
