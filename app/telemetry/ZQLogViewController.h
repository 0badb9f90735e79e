#pragma once
// The log file viewer: the whole file as it was when the viewer opened, a keyword search (the keyword
// is a pattern) that highlights one match at a time with previous and next, and a command that
// clears the log. A tap on the text moves the search bar in and out of sight.
//
// A file of megabytes stays usable: the text view lays out only what shows, a search runs over the
// UTF-16 text once decoded, under ICU's time limit (a runaway pattern finds nothing instead of
// freezing the main thread), and a step between matches restyles two ranges and scrolls.
#include "host/foundation/TextRange.h"
#include "host/ui/ViewController.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host::ui {
class Button;
class Font;
class ImageView;
class Label;
class LargeTextView;
class TextField;
class Color;
} // namespace host::ui

class ZQLogViewController : public host::ui::ViewController {
public:
    // ICU steps (about a millisecond each) a search may take.
    static constexpr std::int32_t kSearchTimeLimit = 1000;
    // The matches a search keeps: a keyword on every line of a full 5 MB log (some 50,000 lines) is
    // kept whole, a pattern that matches nearly every character is not.
    static constexpr std::size_t kMaxSearchRanges = 100000;
    // The two positions of the search bar, 128 points apart.
    static constexpr double kBarHidden = -128;

    explicit ZQLogViewController(std::filesystem::path path = {});

    // The viewer of the file at path.
    static std::shared_ptr<ZQLogViewController> initWithFilepath(std::filesystem::path path);

    const std::filesystem::path& path() const { return m_path; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void searchAction();
    void lastResult();
    void nextResult();
    // The right bar item "清空": asks, then empties the view, starts a fresh log file and pops.
    void clearLog();
    // A tap on the text: the search bar moves to its other position.
    void showOperationView();

    // Every match of the keyword (a pattern) in text order; nothing for an invalid pattern or one
    // that runs past the time limit.
    std::vector<host::TextRange> substringRange(const std::string& keyword);
    // Returns lastRange to the plain look and gives range the highlight (red bold on yellow by
    // default), scrolled into view.
    void hightLightkeyWordsOfRange(std::optional<host::TextRange> range, std::optional<host::TextRange> lastRange,
                                   const std::optional<host::ui::Color>& color, const std::optional<host::ui::Font>& font);
    void showCycleView();
    void hiddenCycleView();

    const std::shared_ptr<host::ui::LargeTextView>& logTextView() const { return m_logTextView; }
    const std::shared_ptr<host::ui::TextField>& searchTextField() const { return m_searchTextField; }
    const std::shared_ptr<host::ui::Label>& currentSelectedStatus() const { return m_currentSelectedStatus; }
    const std::shared_ptr<host::ui::Button>& lastBtn() const { return m_lastBtn; }
    const std::shared_ptr<host::ui::Button>& nextBtn() const { return m_nextBtn; }
    const std::shared_ptr<host::ui::Button>& searchBtn() const { return m_searchBtn; }
    const std::shared_ptr<host::ui::View>& searchBar() const { return m_searchBar; }
    const std::shared_ptr<host::ui::ImageView>& cycleView() const { return m_cycleView; }
    double bottomConstant() const { return m_bottomConstant; }
    const std::vector<host::TextRange>& rangeArray() const { return m_rangeArray; }
    std::int64_t currentIndex() const { return m_currentIndex; }

private:
    // The views of the screen's interface: the text over the whole screen, the search bar at its foot.
    void loadInterface();
    void placeSearchBar();
    void step(bool forward);

    std::filesystem::path m_path;
    std::shared_ptr<host::ui::LargeTextView> m_logTextView;
    std::shared_ptr<host::ui::View> m_searchBar;
    std::shared_ptr<host::ui::TextField> m_searchTextField;
    std::shared_ptr<host::ui::Button> m_searchBtn;
    std::shared_ptr<host::ui::Label> m_currentSelectedStatus;
    std::shared_ptr<host::ui::Button> m_lastBtn;
    std::shared_ptr<host::ui::Button> m_nextBtn;
    std::shared_ptr<host::ui::ImageView> m_cycleView;
    double m_bottomConstant = 0;
    std::vector<host::TextRange> m_rangeArray;
    std::int64_t m_currentIndex = 0;
};
