#pragma once
// The pre-check questionnaire: the questions the server sent (stored under "ORIGINAL_QUESTION_DATA")
// one at a time, each with two answers. After every answer all answers so far go to the server, which
// says whether the questionnaire may end ("quitQuestion"); when it may and the operator confirms, the
// answers are stored under "QUESTION_ARRAY" and the start screen continues the chain at the item codes.
//
// The match sends {"questionId", "option"} pairs, the store keeps {"id", "answer"} pairs; ids are
// texts. A question without an id cannot be answered to the server and is left out.
#include "app/sharedui/ZQBaseUIViewController.h"
#include "app/shell/ZQPrecheckCell.h"
#include "app/shell/ZQPrecheckModel.h"
#include "app/shell/ZQPrecheckProgressView.h"
#include "host/ui/TableView.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string_view>
#include <vector>

inline constexpr std::string_view ZQIsPrecheckKey = "ZQIsPrecheckKey";
inline constexpr std::string_view kOriginalQuestionDataKey = "ORIGINAL_QUESTION_DATA";
inline constexpr std::string_view kQuestionArrayKey = "QUESTION_ARRAY";

class ZQPrecheckViewController : public ZQBaseUIViewController,
                                 public host::ui::TableViewDataSource,
                                 public host::ui::TableViewDelegate,
                                 public ZQPrecheckCellDelegate {
public:
    ZQPrecheckViewController();
    ~ZQPrecheckViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Reads the stored questions, numbers them, opens the first and sets the progress.
    void initData();
    // On opening and from the retry button: this product's questions are downloaded first, then read.
    // A 100013 from the server leaves the store as an earlier download made it (another product's
    // questions, or none), so without a fresh download nothing is shown but the retry button.
    void loadQuestions();
    void updateUIForIndex(int row);
    void outputResults();

    // Table.
    int numberOfRows(host::ui::TableView&, int section) override;
    std::shared_ptr<host::ui::TableViewCell> cellForRow(host::ui::TableView&, host::ui::IndexPath indexPath) override;
    std::optional<double> heightForRow(host::ui::TableView&, host::ui::IndexPath indexPath) override;

    // Cells.
    void modifyButtonStatusDidChangedOnCell(ZQPrecheckCell& cell) override;
    void selectedResult(const std::string& result, ZQPrecheckCell& cell) override;

    const std::vector<ZQPrecheckModelPtr>& questionArray() const { return m_questionArray; }
    void setQuestionArray(std::vector<ZQPrecheckModelPtr> questions);
    const std::shared_ptr<host::ui::TableView>& tableView() const { return m_tableView; }
    const std::shared_ptr<ZQPrecheckProgressView>& progressView() const { return m_progressView; }
    const std::shared_ptr<host::ui::View>& emptyView();

    // The answered questions, in order, as {keyId: id, keyAnswer: answer}.
    nlohmann::json answers(const char* keyId, const char* keyAnswer) const;

private:
    std::weak_ptr<ZQPrecheckViewController> weakSelf();
    void initUI();
    void initLayoutSubviews();
    void initModels();

    std::vector<ZQPrecheckModelPtr> m_questionArray;
    std::shared_ptr<host::ui::TableView> m_tableView;
    std::shared_ptr<ZQPrecheckProgressView> m_progressView;
    std::shared_ptr<host::ui::View> m_emptyView;
};
