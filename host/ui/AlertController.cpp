/*
 * Implements alert actions and the alert controller. Actions and text fields are collected first.
 * loadView then makes a dimmed full-screen view, and build lays out a card from the top down,
 * wiring each button to perform through weak references. viewWillLayoutSubviews places the card in
 * the centre (alert) or at the bottom above a separate cancel card (action sheet). perform acts at
 * most once per controller: it dismisses first, then calls the handler, and tapAction drives the
 * same path without a touch.
 */
#include "host/ui/AlertController.h"

#include "host/ui/Screen.h"

#include <algorithm>

namespace host::ui {

std::shared_ptr<AlertAction> AlertAction::create(std::string title, AlertActionStyle style, Handler handler)
{
    auto a = std::make_shared<AlertAction>();
    a->m_title = std::move(title);
    a->m_style = style;
    a->m_handler = std::move(handler);
    return a;
}

void AlertAction::setEnabled(bool enabled)
{
    m_enabled = enabled;
    // The button exists only after build; before that only the flag changes, and makeButton reads
    // it later.
    if (auto b = m_button.lock())
        b->setEnabled(enabled);
}

AlertController::AlertController(std::string title, std::string message, AlertControllerStyle style)
    : m_alertTitle(std::move(title)), m_message(std::move(message)), m_style(style)
{
    // Over full screen keeps the presenting screen visible under the translucent backdrop.
    setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
}

std::shared_ptr<AlertController> AlertController::create(std::string title, std::string message, AlertControllerStyle style)
{
    return std::make_shared<AlertController>(std::move(title), std::move(message), style);
}

void AlertController::addAction(std::shared_ptr<AlertAction> action)
{
    // Null actions are ignored.
    if (action)
        m_actions.push_back(std::move(action));
}

void AlertController::addTextField(std::function<void(TextField&)> configure)
{
    if (m_style != AlertControllerStyle::Alert)
        return; // the platform refuses text fields in action sheets
    auto field = std::make_shared<TextField>();
    field->setFont(Font::system(13));
    field->setBorderStyle(TextBorderStyle::RoundedRect);
    // build reads m_textFields only when it runs from loadView, so fields added after the view
    // exists are not placed.
    if (configure)
        configure(*field);
    m_textFields.push_back(field);
}

void AlertController::loadView()
{
    // build must follow setView because it reads view() and its bounds.
    auto v = std::make_shared<View>(Screen::main().bounds());
    v->setBackgroundColor(Color(0, 0, 0, 0.4));
    setView(v);
    build();
}

void AlertController::build()
{
    View& root = *view();
    bool alert = m_style == AlertControllerStyle::Alert;
    // Alerts are 270 points wide; action sheets span the screen less 8 points on each side,
    // matching the x = 8 used in viewWillLayoutSubviews.
    double width = alert ? 270 : root.bounds().width() - 16;
    m_card = std::make_shared<View>();
    m_card->setBackgroundColor(Color(0.97, 0.97, 0.97, 1));
    m_card->layer()->setCornerRadius(alert ? 13 : 13);
    m_card->setClipsToBounds(true);
    root.addSubview(m_card);
    // y accumulates the card's content height from the top down. Example: an alert with only a
    // one-line title 21 points high reaches 19 + 21 + 4 + 17 = 61 before the buttons.
    double y = 0;
    double inner = width - 32;
    if (!m_alertTitle.empty() || !m_message.empty())
        y += alert ? 19 : 14;
    if (!m_alertTitle.empty()) {
        auto t = std::make_shared<Label>();
        t->setText(m_alertTitle);
        t->setFont(alert ? Font::system(17, FontWeight::Semibold) : Font::system(13, FontWeight::Semibold));
        t->setTextColor(alert ? Color::black() : Color::gray());
        t->setTextAlignment(TextAlignment::Center);
        t->setNumberOfLines(0);
        // The width is fixed to inner (16-point margins on each side), and height 0 lets the label
        // wrap to as many lines as it needs.
        Size s = t->sizeThatFits({inner, 0});
        t->setFrame({16, y, inner, s.height});
        m_card->addSubview(t);
        y += s.height + 4;
    }
    if (!m_message.empty()) {
        auto m = std::make_shared<Label>();
        m->setText(m_message);
        m->setFont(Font::system(13));
        m->setTextColor(alert ? Color::black() : Color::gray());
        m->setTextAlignment(TextAlignment::Center);
        m->setNumberOfLines(0);
        Size s = m->sizeThatFits({inner, 0});
        m->setFrame({16, y, inner, s.height});
        m_card->addSubview(m);
        y += s.height;
    }
    if (!m_alertTitle.empty() || !m_message.empty())
        y += alert ? 17 : 14;
    for (auto& f : m_textFields) {
        f->setFrame({16, y, inner, 26});
        m_card->addSubview(f);
        y += 26 + 8;
    }
    if (!m_textFields.empty())
        y += 8;

    // Display order: alerts with two actions put the cancel action on the left; otherwise it goes last
    // (in its own group on action sheets).
    std::vector<std::shared_ptr<AlertAction>> ordered;
    std::shared_ptr<AlertAction> cancel;
    // Only the first Cancel action is pulled out; any later Cancel action stays among the others
    // in its added order.
    for (auto& a : m_actions)
        if (a->style() == AlertActionStyle::Cancel && !cancel)
            cancel = a;
        else
            ordered.push_back(a);
    bool sideBySide = alert && m_actions.size() == 2;
    // Alerts put cancel first when there are exactly two actions and last otherwise. Action sheets
    // leave it out of ordered, for the separate card built below.
    if (cancel && (alert || !sideBySide)) {
        if (sideBySide)
            ordered.insert(ordered.begin(), cancel);
        else if (alert)
            ordered.push_back(cancel);
    }
    double rowHeight = alert ? 44 : 57;
    auto makeButton = [&](const std::shared_ptr<AlertAction>& a) {
        auto b = std::make_shared<Button>(ButtonType::System);
        b->setTitle(a->title());
        bool bold = a->style() == AlertActionStyle::Cancel || a == m_preferred;
        b->titleLabel()->setFont(Font::system(alert ? 17 : 20, bold ? FontWeight::Semibold : FontWeight::Regular));
        if (a->style() == AlertActionStyle::Destructive)
            b->setTitleColor(Color(1, 0.23, 0.19, 1));
        b->setEnabled(a->isEnabled());
        b->setBackgroundColor(Color(0.97, 0.97, 0.97, 1));
        // The target holds only weak references, so a button that outlives its alert or action
        // does nothing and keeps neither alive.
        std::weak_ptr<AlertController> weakSelf = std::static_pointer_cast<AlertController>(weak_from_this().lock());
        std::weak_ptr<AlertAction> weakAction = a;
        b->addTarget(ControlEvent::TouchUpInside, [weakSelf, weakAction](Control&) {
            auto self = weakSelf.lock();
            auto action = weakAction.lock();
            if (self && action)
                self->perform(action);
        });
        // Recording the button lets setEnabled and buttonFor reach it later.
        a->m_button = b;
        return b;
    };
    auto hairline = [&](View& parent, Rect r) {
        auto line = std::make_shared<View>(r);
        line->setBackgroundColor(Color(0.8, 0.8, 0.8, 1));
        parent.addSubview(line);
    };
    // The two buttons share one row, each half the width, with a vertical hairline between them.
    if (sideBySide) {
        hairline(*m_card, {0, y, width, 0.5});
        for (std::size_t i = 0; i < ordered.size(); ++i) {
            auto b = makeButton(ordered[i]);
            b->setFrame({i * width / 2, y + 0.5, width / 2, rowHeight});
            m_card->addSubview(b);
        }
        hairline(*m_card, {width / 2, y, 0.5, rowHeight + 0.5});
        y += rowHeight + 0.5;
    } else {
        for (auto& a : ordered) {
            // The first row gets no hairline when nothing is above it (y still 0), e.g. an action
            // sheet with no title, message or fields.
            if (y > 0)
                hairline(*m_card, {0, y, width, 0.5});
            auto b = makeButton(a);
            b->setFrame({0, y + (y > 0 ? 0.5 : 0), width, rowHeight});
            m_card->addSubview(b);
            // The extra 0.5 covers the hairline drawn above this row, so it is added only when one
            // was drawn.
            y += rowHeight + (y > 0 ? 0.5 : 0);
        }
    }
    // The card sits at the origin for now; viewWillLayoutSubviews moves it and reuses
    // m_cardHeight.
    m_cardHeight = y;
    m_card->setFrame({0, 0, width, y});
    // Action sheets show their cancel action in its own white 57-point card; its button still goes
    // through perform.
    if (!alert && cancel) {
        m_cancelCard = std::make_shared<View>();
        m_cancelCard->setBackgroundColor(Color::white());
        m_cancelCard->layer()->setCornerRadius(13);
        m_cancelCard->setClipsToBounds(true);
        auto b = makeButton(cancel);
        b->setBackgroundColor(Color::white());
        b->setFrame({0, 0, width, 57});
        m_cancelCard->addSubview(b);
        m_cancelHeight = 57;
        root.addSubview(m_cancelCard);
    }
}

void AlertController::viewWillLayoutSubviews()
{
    Rect b = view()->bounds();
    // Layout can run before build has made the card, and then there is nothing to place.
    if (!m_card)
        return;
    double width = m_card->bounds().width();
    if (m_style == AlertControllerStyle::Alert) {
        m_card->setFrame({(b.width() - width) / 2, (b.height() - m_cardHeight) / 2, width, m_cardHeight});
        return;
    }
    // Action sheets stack upward from 8 points above the bottom safe area: the cancel card first,
    // then an 8-point gap, then the main card.
    double bottom = b.height() - 8 - Screen::main().safeAreaInsets().bottom;
    if (m_cancelCard) {
        m_cancelCard->setFrame({8, bottom - m_cancelHeight, width, m_cancelHeight});
        bottom -= m_cancelHeight + 8;
    }
    m_card->setFrame({8, bottom - m_cardHeight, width, m_cardHeight});
}

void AlertController::perform(const std::shared_ptr<AlertAction>& action)
{
    // m_acted turns a second tap, or a tap on a disabled action, into a no-op, so a handler never
    // runs twice.
    if (m_acted || !action->isEnabled())
        return;
    m_acted = true;
    // The strong reference holds the controller alive while it dismisses itself and runs the
    // handler.
    auto keep = sharedController();
    // The alert goes first; the handler then finds the screen below it on top again.
    dismissViewController(false);
    if (action->m_handler)
        action->m_handler(*action);
}

bool AlertController::tapAction(const std::string& title)
{
    // The first enabled action with a matching title wins; a disabled duplicate is passed over for
    // a later enabled one.
    for (auto& a : m_actions)
        if (a->title() == title && a->isEnabled()) {
            perform(a);
            return true;
        }
    return false;
}

bool AlertController::tapAction(std::size_t index)
{
    // index counts actions in the order they were added, not in the displayed order where cancel
    // may move.
    if (index >= m_actions.size() || !m_actions[index]->isEnabled())
        return false;
    perform(m_actions[index]);
    return true;
}

} // namespace host::ui
