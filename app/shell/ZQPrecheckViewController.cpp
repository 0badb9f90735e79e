/*
 * Runs the pre-check questionnaire. It downloads the questions and shows them one at a time in a
 * table under a progress bar. After each choice it sends all answers, and when the server says the
 * questionnaire can stop, it asks for confirmation, then stores and posts the answers. viewDidLoad
 * builds the views before loadQuestions, because initData uses the progress view and the table.
 * The question models are shared between m_questionArray and the cells, so a change made through
 * one is seen by the other. Row heights come from each model's isShow and isFocused flags, and the
 * async callbacks hold the controller weakly.
 */
#include "app/shell/ZQPrecheckViewController.h"

#include "app/core/Util.h"
#include "app/request/ZQGetPrecheckDataApi.h"
#include "app/request/ZQPrecheckMatchApi.h"
#include "app/sharedui/AlertViewTool.h"
#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/ViewControllerCategory.h"
#include "app/shell/ShellNotifications.h"
#include "host/foundation/Log.h"
#include "host/foundation/NotificationCenter.h"
#include "host/graphics/Font.h"
#include "host/ui/GestureRecognizer.h"
#include "host/ui/HUD.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"

using namespace host::ui;

ZQPrecheckViewController::ZQPrecheckViewController() { setClassName("ZQPrecheckViewController"); }

ZQPrecheckViewController::~ZQPrecheckViewController() = default;

std::weak_ptr<ZQPrecheckViewController> ZQPrecheckViewController::weakSelf()
{
    return sharedAs<ZQPrecheckViewController>();
}

void ZQPrecheckViewController::viewDidLoad()
{
    ZQBaseUIViewController::viewDidLoad();
    initUI();
    initLayoutSubviews();
    loadQuestions();
}

void ZQPrecheckViewController::viewDidAppear(bool animated)
{
    ZQBaseUIViewController::viewDidAppear(animated);
    // Swipe-back is off while the page is shown and turned on again as it goes away.
    ViewControllerCategory::setSwipeBackEnabled(*this, false);
}

void ZQPrecheckViewController::viewWillDisappear(bool animated)
{
    ZQBaseUIViewController::viewWillDisappear(animated);
    ViewControllerCategory::setSwipeBackEnabled(*this, true);
}

// ---- data ----

void ZQPrecheckViewController::setQuestionArray(std::vector<ZQPrecheckModelPtr> questions)
{
    m_questionArray = std::move(questions);
    // The retry view appears whenever the list is empty, whether from a failed download or from no
    // usable stored questions.
    emptyView()->setHidden(!m_questionArray.empty());
}

void ZQPrecheckViewController::initData()
{
    // The questions are read from the store, not from the request object. loadQuestions calls this
    // only after saveResult succeeded.
    auto stored = Util::arrayForKey(kOriginalQuestionDataKey);
    if (stored) {
        auto mapped = JsonModel::arrayOfModels<ZQPrecheckModel>(*stored);
        if (mapped.ok()) {
            std::vector<ZQPrecheckModelPtr> usable;
            for (auto& model : *mapped) {
                // Without an id the answer cannot be told to the server nor stored.
                if (!model->questionId || model->questionId->empty()) {
                    LOG_WARN("pre-check question without questionId left out: {}", model->question.value_or(""));
                    continue;
                }
                usable.push_back(std::move(model));
            }
            setQuestionArray(std::move(usable));
        } else {
            LOG_WARN("stored pre-check questions do not read: {}", mapped.error().reason);
            // If the stored data cannot be read, the current list is kept.
            setQuestionArray(m_questionArray);
        }
    } else {
        setQuestionArray(m_questionArray);
    }
    if (!m_questionArray.empty()) {
        initModels();
        // The progress maximum follows the number of usable questions, and progress restarts at 1,
        // matching the first question being shown.
        m_progressView->setMaxProgress(static_cast<unsigned>(m_questionArray.size()));
    }
    m_tableView->reloadData();
}

void ZQPrecheckViewController::initModels()
{
    // Numbers are 1-based in list order. front() needs a non-empty list, which initData checks
    // before calling this.
    unsigned index = 1;
    for (auto& model : m_questionArray)
        model->index = index++;
    m_questionArray.front()->isShow = true;
    m_questionArray.front()->isFocused = true;
}

void ZQPrecheckViewController::loadQuestions()
{
    auto api = std::make_shared<ZQGetPrecheckDataApi>();
    // Both the success path and the failure path reach show, which dismisses this HUD.
    HUD::show();
    std::weak_ptr<ZQPrecheckViewController> weak = weakSelf();
    // Only a download of this opening's questions is shown; anything else leaves the retry button.
    auto show = [weak](bool downloaded) {
        HUD::dismiss();
        auto self = weak.lock();
        if (!self)
            return;
        if (downloaded) {
            self->initData();
            return;
        }
        // Clearing the list shows the retry view.
        self->setQuestionArray({});
        self->m_tableView->reloadData();
    };
    // api is captured by its own success handler, so the result can be read from it.
    api->start([api, show](VeltraBaseApi&) { show(api->saveResult()); },
               [show](VeltraBaseApi& request) {
                   LOG_INFO("错误->{}---{}", request.sentUrl(), request.errorDescription());
                   show(false);
               });
}

// Only questions with a non-empty result are included, in list order. For example, two answered
// questions out of five give a two-element array. The key names are parameters because the match
// request uses questionId/option and the stored output uses id/answer.
nlohmann::json ZQPrecheckViewController::answers(const char* keyId, const char* keyAnswer) const
{
    auto list = nlohmann::json::array();
    for (const auto& model : m_questionArray)
        if (model->hasResult())
            list.push_back({{keyId, model->questionId.value_or("")}, {keyAnswer, *model->result}});
    return list;
}

// ---- answering ----

void ZQPrecheckViewController::modifyButtonStatusDidChangedOnCell(ZQPrecheckCell& cell)
{
    if (!cell.model())
        return;
    // Only the flag changes here. The old answer stays until a new option is chosen.
    cell.model()->isFocused = true;
    // Re-measured: the row grows to its open height.
    if (auto indexPath = m_tableView->indexPathForCell(cell))
        m_tableView->reloadRows({*indexPath});
}

void ZQPrecheckViewController::selectedResult(const std::string& result, ZQPrecheckCell& cell)
{
    auto indexPath = m_tableView->indexPathForCell(cell);
    // A cell that is not in the table, or whose row is outside the list, is ignored.
    if (!indexPath || indexPath->row < 0 || indexPath->row >= static_cast<int>(m_questionArray.size()))
        return;
    const int row = indexPath->row;
    auto model = m_questionArray[static_cast<std::size_t>(row)];
    // The old result is kept so that a cancelled confirmation can restore it.
    auto previous = model->result;
    // The new answer is stored before the request, so answers() already includes it.
    model->result = result;

    auto api = ZQPrecheckMatchApi::initWithParams({{"details", answers("questionId", "option")}});
    HUD::show();
    std::weak_ptr<ZQPrecheckViewController> weak = weakSelf();
    api->start(
        [weak, api, model, previous, row](VeltraBaseApi&) {
            HUD::dismiss();
            auto self = weak.lock();
            if (!self || !api->saveResult())
                return;
            const auto& quit = api->responseValue("data.quitQuestion");
            // quitQuestion may arrive as a boolean or as a number, and any non-zero number counts
            // as true. A missing value, or one of another type, counts as false.
            const bool done = quit.is_boolean() ? quit.get<bool>() : (quit.is_number() && quit.get<double>() != 0);
            if (!done) {
                // When the questionnaire is not done, this question closes and the next one opens.
                model->isFocused = false;
                self->updateUIForIndex(row);
                return;
            }
            AlertViewTool::showAlertView(
                *self, "提示", "你的选项将影响质检流程，是否确认？", "取消", "确定",
                [weak, model] {
                    // On confirm, the question closes and all answers are output. The next
                    // question is not opened.
                    if (auto again = weak.lock()) {
                        model->isFocused = false;
                        again->outputResults();
                    }
                },
                [weak, model, previous] {
                    if (auto again = weak.lock()) {
                        // On cancel, the previous answer comes back (possibly none) and the whole
                        // table redraws.
                        model->result = previous;
                        again->m_tableView->reloadData();
                    }
                });
        },
        [](VeltraBaseApi& request) { HUD::showErrorWithStatus(request.errorDescription()); });
}

void ZQPrecheckViewController::updateUIForIndex(int row)
{
    const int count = static_cast<int>(m_questionArray.size());
    // For example, with five questions, answering row 1 opens row 2 and reloads both rows. Row 2
    // is focused only if it has no answer yet, as happens after an earlier row was modified.
    // Answering the last row reloads only that row.
    if (row + 1 < count) {
        auto& next = m_questionArray[static_cast<std::size_t>(row + 1)];
        next->isShow = true;
        next->isFocused = !next->result;
        m_tableView->reloadRows({IndexPath{0, row}, IndexPath{0, row + 1}});
    } else {
        m_tableView->reloadRows({IndexPath{0, count - 1}});
    }
    // Progress counts the questions shown, not the ones answered, so once the second question
    // opens the label reads 2/5.
    unsigned shown = 0;
    for (const auto& model : m_questionArray)
        if (model->isShow)
            ++shown;
    m_progressView->setCurrentProgress(shown);
}

void ZQPrecheckViewController::outputResults()
{
    auto list = answers("id", "answer");
    LOG_INFO("输出结果：{}", list.dump());
    // The answers are stored under kQuestionArrayKey together with the done flag. A notification
    // then carries the same list under "object".
    Util::saveForKeyWithArray(kQuestionArrayKey, list);
    Util::saveForKeyWithBoolValue(ZQIsPrecheckKey, true);
    host::NotificationCenter::defaultCenter().post(ZQReloadDataSecondReq, nullptr, nlohmann::json{{"object", list}});
}

// ---- table ----

int ZQPrecheckViewController::numberOfRows(TableView&, int) { return static_cast<int>(m_questionArray.size()); }

std::shared_ptr<TableViewCell> ZQPrecheckViewController::cellForRow(TableView& table, IndexPath indexPath)
{
    auto cell = std::dynamic_pointer_cast<ZQPrecheckCell>(table.dequeueReusableCell(kPrecheckCellIdentifier, indexPath));
    if (!cell)
        cell = std::make_shared<ZQPrecheckCell>();
    // The delegate is set on every use because cells are reused.
    cell->setDelegate(std::weak_ptr<ZQPrecheckCellDelegate>(sharedAs<ZQPrecheckViewController>()));
    // A row outside the list keeps whatever model the cell had before.
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(m_questionArray.size()))
        cell->setModel(m_questionArray[static_cast<std::size_t>(indexPath.row)]);
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    return cell;
}

std::optional<double> ZQPrecheckViewController::heightForRow(TableView&, IndexPath indexPath)
{
    // Hidden and out-of-range rows get 0.01 so they take almost no space. An open question is 160
    // high and an answered one 115.
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(m_questionArray.size()))
        return 0.01;
    const auto& model = m_questionArray[static_cast<std::size_t>(indexPath.row)];
    if (!model->isShow)
        return 0.01;
    return model->isFocused ? 160.0 : 115.0;
}

// ---- page ----

const std::shared_ptr<View>& ZQPrecheckViewController::emptyView()
{
    if (!m_emptyView) {
        m_emptyView = View::create();
        m_emptyView->setHidden(true);
        auto label = Label::create();
        label->setText("获取数据异常，请重试");
        label->setFont(Font::system(14));
        label->setTextColor(hexColor("#666666"));
        label->setTextAlignment(TextAlignment::Center);
        Size labelSize = label->sizeThatFits({300, 100});
        // The view is at least 80 wide so the 80-point retry button fits. The label is centred
        // within that width.
        const double width = std::max(labelSize.width, 80.0);
        label->setFrame({{(width - labelSize.width) / 2, 0}, labelSize});
        m_emptyView->addSubview(label);
        auto button = Button::create();
        button->setTitle(std::string("重试"), ControlStates::Normal);
        button->setTitleColor(Color::white(), ControlStates::Normal);
        button->setBackgroundColor(hexColor("5772FF"));
        button->layer()->setCornerRadius(10);
        button->setFrame({{(width - 80) / 2, labelSize.height + 10}, {80, 30}});
        std::weak_ptr<ZQPrecheckViewController> weak = weakSelf();
        button->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
            if (auto self = weak.lock())
                self->loadQuestions();
        });
        m_emptyView->addSubview(button);
        const Rect screen = Screen::main().bounds();
        const double height = labelSize.height + 10 + 30;
        // The view is centred on the screen, with 10 points between the label and the button.
        m_emptyView->setFrame({{(screen.size.width - width) / 2, (screen.size.height - height) / 2}, {width, height}});
    }
    return m_emptyView;
}

void ZQPrecheckViewController::initUI()
{
    navTitleLabel()->setText("简易质检");
    auto& root = *view();
    root.setBackgroundColor(hexColor("#f5f5f5"));
    // The bar starts at 1 of 5 until initData sets the real count.
    m_progressView = ZQPrecheckProgressView::initWithMaxProgress(5, 1);
    m_progressView->setBackgroundColor(Color::white());
    root.addSubview(m_progressView);
    m_tableView = std::make_shared<TableView>();
    m_tableView->setBackgroundColor(hexColor("#f5f5f5"));
    m_tableView->setSeparatorStyle(TableViewSeparatorStyle::None);
    m_tableView->registerCellClass<ZQPrecheckCell>(kPrecheckCellIdentifier);
    m_tableView->setDataSource(std::weak_ptr<TableViewDataSource>(sharedAs<ZQPrecheckViewController>()));
    m_tableView->setDelegate(std::weak_ptr<TableViewDelegate>(sharedAs<ZQPrecheckViewController>()));
    root.addSubview(m_tableView);
    // The retry view is added after the table so it lies above it. The nav view is then raised
    // above both.
    root.addSubview(emptyView());
    root.bringSubviewToFront(navView().get());
}

void ZQPrecheckViewController::initLayoutSubviews()
{
    const Rect screen = Screen::main().bounds();
    const double top = getNavHeight();
    m_progressView->setFrame({{0, top}, {screen.size.width, 18}});
    // The table starts 10 points below the 18-point progress bar and runs to the bottom of the
    // screen.
    const double tableTop = top + 18 + 10;
    m_tableView->setFrame({{0, tableTop}, {screen.size.width, std::max(0.0, screen.size.height - tableTop)}});
}
