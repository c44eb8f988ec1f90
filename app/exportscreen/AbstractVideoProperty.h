#pragma once
// The video settings forms of the file export pane (image sequence, AVI, MP4) as the pane and the
// export property manager handle them. Each form is bound to the timeline to export (a DataType
// code and an identifier), saves itself as one "Video" element and is rebuilt from it, and reports
// through its own signal SignalPropertyIsInvalid(bool) whether its settings can be exported.

#include <kcore/KtID.h>
#include <project/Project.h>

#include <QWidget>

class QXmlStreamWriter;

namespace oxel::ui::exportscreen {

class AbstractVideoProperty : public QWidget {
public:
    explicit AbstractVideoProperty(QWidget* parent);
    ~AbstractVideoProperty() override;
    AbstractVideoProperty(const AbstractVideoProperty&) = delete;
    AbstractVideoProperty& operator=(const AbstractVideoProperty&) = delete;

    // Made when the form is built.
    virtual const kcore::KtID& ID() const = 0;
    // 1000 MP4, 1001 AVI, 1003 image sequence.
    virtual int ExportFormat() const = 0;
    virtual void WriteXml(QXmlStreamWriter& writer) const = 0;
    // Binds the form to the timeline and resets what follows from it.
    virtual void SetSource(const project::ProjectPtr& project, int sourceType, const kcore::KtID& sourceId) = 0;
    virtual void EmitPropertyIsInvalid(bool isInvalid) = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // 0 centre, 1 ignore the aspect ratio, 2 keep it, 3 keep it by expanding.
    virtual int ScaleMode() const = 0;
};

} // namespace oxel::ui::exportscreen
