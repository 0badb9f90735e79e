#pragma once
// The problem report screen: the operator describes a problem in a few words and sends it with the
// current log (a kind-0 upload of the log manager). The button is enabled only while there is text;
// a successful upload closes the screen, a failed one leaves the text in place for another try.
#include "host/ui/Button.h"
#include "host/ui/Label.h"
#include "host/ui/TextView.h"
#include "host/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class ZQErrorReportViewController : public host::ui::ViewController, public host::ui::TextViewDelegate {
public:
    ZQErrorReportViewController();

    void viewDidLoad() override;
    void baseUI();
    // Sends the text with the log and shows the outcome.
    void uploadLog(const std::string& text);

    const std::shared_ptr<host::ui::Label>& placeholderLabel() const { return m_placeholderLabel; }
    void setPlaceholderLabel(std::shared_ptr<host::ui::Label> label) { m_placeholderLabel = std::move(label); }
    const std::shared_ptr<host::ui::TextView>& textView() const { return m_textView; }
    const std::shared_ptr<host::ui::Button>& uploadButton() const { return m_uploadButton; }
    const std::shared_ptr<host::ui::View>& navView() const { return m_navView; }
    const std::shared_ptr<host::ui::Label>& navTitleLabel() const { return m_navTitleLabel; }

    void textViewDidChange(host::ui::TextView& textView) override;

    // The upload the screen calls (the shared log manager's uploadWithHint unless a test gives another).
    using Uploader = std::function<void(const std::string& text,
                                        std::function<void(std::optional<std::string>, std::optional<std::string>)>)>;
    void setUploader(Uploader uploader) { m_uploader = std::move(uploader); }

private:
    void buildNavigationBar();
    void textChanged(const std::string& text);
    void finishUpload(const std::optional<std::string>& url, const std::optional<std::string>& message);

    std::shared_ptr<host::ui::View> m_navView;
    std::shared_ptr<host::ui::Label> m_navTitleLabel;
    std::shared_ptr<host::ui::Button> m_backButton;
    std::shared_ptr<host::ui::Label> m_placeholderLabel;
    std::shared_ptr<host::ui::TextView> m_textView;
    std::shared_ptr<host::ui::Button> m_uploadButton;
    Uploader m_uploader;
};
