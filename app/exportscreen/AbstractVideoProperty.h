#pragma once
// The video settings forms of the file export pane (image sequence, AVI, MP4) as the pane and the
// export property manager handle them. Each form is bound to the timeline to export (a DataType
// code and an identifier), saves itself as one "Video" element and is rebuilt from it, and reports
// through its own signal SignalPropertyIsInvalid(bool) whether its settings can be exported.
// The base holds what every form has alike: the frame fields, the scrolled page and the accessors
// over them.

#include <exportscreen/VideoPropertySupport.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/Project.h>

#include <QWidget>

#include <functional>

class QXmlStreamWriter;

namespace oxel::ui::exportscreen {

class LORVEX_APP_API AbstractVideoProperty : public QWidget {
public:
    ~AbstractVideoProperty() override;
    AbstractVideoProperty(const AbstractVideoProperty&) = delete;
    AbstractVideoProperty& operator=(const AbstractVideoProperty&) = delete;

    // Made when the form is built.
    virtual const kcore::KtID& ID() const;
    // 1000 MP4, 1001 AVI, 1003 image sequence.
    virtual int ExportFormat() const = 0;
    virtual void WriteXml(QXmlStreamWriter& writer) const = 0;
    // Binds the form to the timeline and resets what follows from it.
    virtual void SetSource(const project::ProjectPtr& project, int sourceType,
                           const kcore::KtID& sourceId) = 0;
    // Emits the concrete form's SignalPropertyIsInvalid.
    virtual void EmitPropertyIsInvalid(bool isInvalid);
    virtual int Width() const;
    virtual int Height() const;
    // 0 centre, 1 ignore the aspect ratio, 2 keep it, 3 keep it by expanding.
    virtual int ScaleMode() const;
    // That of the scrolled content.
    QSize sizeHint() const override;

    common::LineEdit* WidthEdit() const;
    common::LineEdit* HeightEdit() const;
    common::ComboBox* ScaleModeList() const;

protected:
    // The base is no meta-object class: each form declares the signal itself, and form (the form
    // under construction) tells the base whose signal to emit.
    template <typename Form>
    AbstractVideoProperty(Form* form, int sourceType, const kcore::KtID& sourceId, QWidget* parent)
        : QWidget(parent), m_frame(sourceType, sourceId),
          m_emitInvalid([form](bool isInvalid) { emit form->SignalPropertyIsInvalid(isInvalid); }) {}

    FrameFields& Frame() { return m_frame; }
    const FrameFields& Frame() const { return m_frame; }
    // Filled by the form with BuildSettingsPage when it lays itself out.
    SettingsPage& Page() { return m_page; }

private:
    FrameFields m_frame;
    SettingsPage m_page;
    std::function<void(bool)> m_emitInvalid;
};

} // namespace oxel::ui::exportscreen
