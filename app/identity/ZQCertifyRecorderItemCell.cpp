/*
 * A recording row whose button is the play button under the rows; bind shows the play or pause
 * image from isPlaying, and a tap passes the row's model to the play block.
 */
#include "app/identity/ZQCertifyRecorderItemCell.h"

#include "app/baselib/KelvoImageCategory.h"

using namespace host::ui;

ZQCertifyRecorderItemCell::ZQCertifyRecorderItemCell() : ZQCertifyItemCell("ZQCertifyRecorderItemCell", "certify.play") {}

// For a 351-point panel the frame is x 145.5, y 115 (15 + 90 + 10), sized 60x60.
Rect ZQCertifyRecorderItemCell::buttonFrame(const Rect& panel) const
{
    // Centred, 10 points under the three rows.
    return Rect{(panel.width() - 60) / 2, 15 + 30 * 3 + 10, 60, 60};
}

void ZQCertifyRecorderItemCell::bind(const ZQCertifyRecorderItemModelPtr& model)
{
    // The model is held weakly, and a null model leaves the labels and image as they were.
    m_model = model;
    if (!model)
        return;
    bindRecord(model->reportNum(), model->time(), model->isSuccess());
    if (auto* button = play())
        button->setImage(KelvoImageCategory::imageNamedInBundleForClass(model->isPlaying() ? "recorder_pause1" : "recorder_play",
                                                                        "ZQCertifyRecorderItemCell"));
}

void ZQCertifyRecorderItemCell::playBtnClick()
{
    // The block gets null if the model has been released, and playRecord ignores that case.
    if (m_playBlock)
        m_playBlock(m_model.lock());
}
