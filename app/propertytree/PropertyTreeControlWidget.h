#pragma once
// The value cell of a property row, or of a group row that edits an object field. It creates the
// value control its TreeItem names, configures it from the item's factory data, and turns the
// control's change signals into previews written straight into the document (no undo) and its
// commit signal into one call of a commit hook, which the concrete trees answer with one undo
// command. An interaction that is lost before its commit (the row goes away, a modal dialog takes
// the input) takes its previews back, so nothing previewed stays without an undo step.

#include <model/KtIDMetaType.h>
#include <propertytree/PropertyTreeWidget.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/KeyFrame.h>

#include <QPointer>
#include <QVariant>

#include <cstdint>
#include <string>

namespace oxel::project {
class PropertyManager;
} // namespace oxel::project

namespace oxel::ui::common {

class AbstractControl;

class LORVEX_APP_API PropertyTreeControlWidget : public PropertyTreeWidget {
    Q_OBJECT

public:
    PropertyTreeControlWidget(const TreeItemPtr& item, QTreeWidgetItem* treeItem, int treeMode,
                              QWidget* parent = nullptr);
    ~PropertyTreeControlWidget() override;

    void SetControlMode(int mode) override;

    // The property manager of the object the row belongs to.
    virtual project::PropertyManager* PropertyManager() = 0;
    // The model's current value, as the control type's QVariant.
    virtual QVariant Value() = 0;
    virtual void PreviewFieldValue(QVariant value, int notifyChangedType);
    virtual void CommitFieldValue(QVariant newValue, QVariant oldValue);
    virtual void PreviewStaticValue(TreeItem::Control controlType, std::string key, QVariant value,
                                    int notifyChangedType) = 0;
    virtual void CommitStaticValue(TreeItem::Control controlType, std::string key, QVariant newValue,
                                   QVariant oldValue) = 0;
    virtual void SetPropertyAnimated(bool animated);
    virtual double FrameRate();
    virtual int CurrentFrame();
    virtual void PreviewKeyFrameValue(TreeItem::Control controlType, std::string key, int frame,
                                      QVariant value, int notifyChangedType);
    virtual void CommitKeyFrameValue(TreeItem::Control controlType, std::string key, int frame,
                                     QVariant newValue, QVariant oldValue);
    virtual void CommitInsertKeyFrame(std::string key, project::KeyFrame keyFrame);
    virtual void KeyFrameInserted(std::string key, project::KeyFrame keyFrame);
    virtual void KeyFrameRemoved(std::string key, project::KeyFrame keyFrame);
    virtual void CommitRemoveKeyFrame(std::string key, project::KeyFrame keyFrame, std::int32_t unused);
    virtual void CommitRemoveAllKeyFrames(std::string key);

    AbstractControl* ValueControl() const;
    QWidget* DetailWidget() const;
    void SetDetailWidget(QWidget* widget);
    void SetFieldValue(int field, const QVariant& value);
    void SetPropertyValue(const std::string& key, const QVariant& value);
    bool IsEditing() const;
    bool ValueReceived() const;
    kcore::KtID PreviewKeyFrameID() const;

    // Takes back the previews of an interaction that will not be committed: the previewed key
    // frame goes, the committed value is previewed again and editing ends. Nothing happens when
    // no edit is under way. The tree calls it before a row is removed; the row calls it itself
    // when a modal window blocks its window mid-edit.
    void RevertInteraction();

    static bool IsPropertyAnimated(project::PropertyManager& manager, const std::string& key);

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void SlotFieldChanged(int32_t notifyChangedType);
    void SlotFieldChanged(oxel::ui::common::TreeItem::Control controlType, const std::string& propertyKey,
                          int32_t notifyChangedType);
    void SlotFieldCommitted();
    void SlotFieldCommitted(oxel::ui::common::TreeItem::Control controlType, const std::string& propertyKey);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void CreateControl();
    void BeginEditing();
    void EndEditing();

    struct ControlPrivate;
    std::unique_ptr<ControlPrivate> m_c;
};

} // namespace oxel::ui::common
