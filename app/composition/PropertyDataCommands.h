#pragma once
// The commands that change one value of a composite-shot object: a plain data field (SetDataCmd),
// the static value of an animatable property (SetStaticPropertyDataCmd) and a layer's parent
// layer (SetParentLayerCmd). Each keeps both values from its construction on and posts one final
// notification per change through the model.

#include <composition/CompositionCommand.h>
#include <settings/LorvexAppApi.h>

#include <model/TreeItem.h>

#include <project/PropertyValue.h>

#include <QVariant>

#include <string>

namespace oxel::ui::composition {

class SetDataCmd : public CompositionCommand {
public:
    // The next apply posts no notification.
    static constexpr int OptionSilentOnce = 1;

    // Reads the old value now. DataType 1404 always means the model's own shot.
    LORVEX_APP_API SetDataCmd(const CompositionModelPtr& model, int type, const kcore::KtID& id, int field,
                              const QVariant& newValue, int options = 0, QUndoCommand* parent = nullptr);
    LORVEX_APP_API SetDataCmd(const CompositionModelPtr& model, int type, const kcore::KtID& id, int field,
                              const QVariant& newValue, const QVariant& oldValue, int options,
                              QUndoCommand* parent = nullptr);
    ~SetDataCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    struct Target;
    LORVEX_APP_API SetDataCmd(const CompositionModelPtr& model, const Target& target,
                              const QVariant& newValue, const QVariant& oldValue, int options,
                              bool translated, QUndoCommand* parent);
    static Target Resolve(const CompositionModelPtr& model, int type, const kcore::KtID& id, int field);

    int m_type;
    QVariant m_object;
    kcore::KtID m_id;
    int m_field;
    QVariant m_newValue;
    QVariant m_oldValue;
    int m_options;
};

// Whether two values are stored alike to the last bit: a write of a value identical to the one
// held changes nothing and is left out, so that it raises no revision of the document.
bool IdenticalValues(const project::PropertyValue& a, const project::PropertyValue& b);

class LORVEX_APP_API SetStaticPropertyDataCmd : public CompositionCommand {
public:
    // From a property row: its control type, key and name; the old value read now or given.
    SetStaticPropertyDataCmd(const CompositionModelPtr& model, const common::TreeItemPtr& row, int type,
                             const QVariant& object, const QVariant& newValue,
                             QUndoCommand* parent = nullptr);
    SetStaticPropertyDataCmd(const CompositionModelPtr& model, const common::TreeItemPtr& row, int type,
                             const QVariant& object, const QVariant& newValue, const QVariant& oldValue,
                             QUndoCommand* parent = nullptr);
    // From a control type and key; the name is the row's when the model has one, else the key.
    SetStaticPropertyDataCmd(const CompositionModelPtr& model, int type, const QVariant& object,
                             int controlType, const std::string& key, const QVariant& newValue,
                             QUndoCommand* parent = nullptr);
    SetStaticPropertyDataCmd(const CompositionModelPtr& model, int type, const QVariant& object,
                             int controlType, const std::string& key, const QVariant& newValue,
                             const QVariant& oldValue, QUndoCommand* parent = nullptr);
    ~SetStaticPropertyDataCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    struct Spec;
    SetStaticPropertyDataCmd(const CompositionModelPtr& model, const Spec& spec, QUndoCommand* parent);
    static Spec FromRow(const CompositionModelPtr& model, const common::TreeItemPtr& row, int type,
                        const QVariant& object, const QVariant& newValue, const QVariant* oldValue);
    static Spec FromKey(const CompositionModelPtr& model, int type, const QVariant& object, int controlType,
                        const std::string& key, const QVariant& newValue, const QVariant* oldValue);
    QString Write(const QVariant& value);

    int m_type;
    QVariant m_object;
    int m_controlType;
    std::string m_key;
    QString m_name;
    QVariant m_newValue;
    QVariant m_oldValue;
};

class SetParentLayerCmd : public CompositionCommand {
public:
    // An empty parent detaches the layer. The layer keeps its place at the shot's current time.
    LORVEX_APP_API SetParentLayerCmd(const CompositionModelPtr& model, const project::LayerPtr& layer,
                                     const project::LayerPtr& parentLayer, QUndoCommand* parent = nullptr);
    ~SetParentLayerCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    void Set(const project::LayerPtr& parentLayer);

    int m_time;
    project::LayerPtr m_layer;
    project::LayerPtr m_newParent;
    project::LayerPtr m_oldParent;
};

} // namespace oxel::ui::composition
