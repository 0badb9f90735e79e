#pragma once
// The model picker: the candidate products one per row, exactly one chosen at a time; confirming
// stores the choice as the phone's product (a manual choice) and hands its id to the caller, who
// decides what comes next. A feedback link opens a page for when the right model is not listed. Its
// back button ends the application (status 1): without a product the inspection cannot go on.
#include "app/core/model/ProductPropertyDetailItem.h"
#include "app/shell/ZQProductPropertyCell.h"
#include "app/sharedui/ZQBaseViewController.h"
#include "host/ui/TableView.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ZQButton;
class ZQAssistButton;

class ZQSelectModelController : public ZQBaseViewController,
                                public host::ui::TableViewDataSource,
                                public host::ui::TableViewDelegate,
                                public ZQProductPropertyCellDelegate {
public:
    ZQSelectModelController();
    ~ZQSelectModelController() override;

    // Inputs, set before the picker loads: dictionaries with "productName" and "productId".
    void setChooseProductList(std::vector<nlohmann::json> list);
    const std::vector<nlohmann::json>& chooseProductList() const { return m_chooseProductList; }
    void setErrorMessage(std::string message) { m_errorMessage = std::move(message); }
    const std::string& errorMessage() const { return m_errorMessage; }
    void setSelectProductId(std::function<void(std::int64_t)> block) { m_selectProductId = std::move(block); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void backButtonEvent(host::ui::Control& sender) override;

    void didTapCell(ZQProductPropertyCell& cell) override;
    void confirm();
    void feedback();
    // The table's footer with the feedback link; made on first read.
    const std::shared_ptr<host::ui::View>& footerView();

    const std::vector<std::shared_ptr<ProductPropertyDetailItem>>& dataArray() const { return m_dataArray; }
    const std::shared_ptr<ProductPropertyDetailItem>& selectedItem() const { return m_selectedItem; }
    bool btnEnable() const { return m_btnEnable; }
    const std::shared_ptr<host::ui::TableView>& tableView() const { return m_tableView; }
    const std::shared_ptr<ZQButton>& submitBtn() const { return m_submitBtn; }
    const std::shared_ptr<ZQAssistButton>& feedbackBtn() const { return m_feedbackBtn; }

    int numberOfRows(host::ui::TableView&, int section) override;
    std::shared_ptr<host::ui::TableViewCell> cellForRow(host::ui::TableView&, host::ui::IndexPath indexPath) override;
    std::optional<double> heightForFooter(host::ui::TableView&, int section) override;

private:
    void ui();
    void bind();

    std::vector<nlohmann::json> m_chooseProductList;
    std::string m_errorMessage;
    std::function<void(std::int64_t)> m_selectProductId;
    std::vector<std::shared_ptr<ProductPropertyDetailItem>> m_dataArray;
    std::shared_ptr<ProductPropertyDetailItem> m_selectedItem;
    bool m_btnEnable = false;
    std::shared_ptr<host::ui::TableView> m_tableView;
    std::shared_ptr<ZQButton> m_submitBtn;
    std::shared_ptr<ZQAssistButton> m_feedbackBtn;
    std::shared_ptr<host::ui::View> m_footerView;
};
