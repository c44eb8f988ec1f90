#pragma once
// The binding of a row widget or a timeline item to the one project object it shows and to the
// model of its panel. The part keeps both alive for as long as the widget lives, so a row whose
// object the model has already dropped still reads a valid object until the row itself goes. The
// tree refreshes the widget through it: everything, one changed field, or one property at a time.

namespace oxel::ui::common {

template <typename ObjectPtr, typename Id, typename ModelPtr, typename TypeCode, typename FieldCode,
          typename Key, typename Time>
class AbstractDataFlyweight {
public:
    using ObjectPointer = ObjectPtr;
    using ModelPointer = ModelPtr;

    AbstractDataFlyweight(const ObjectPtr& object, const ModelPtr& model)
        : m_object(object), m_model(model) {}
    virtual ~AbstractDataFlyweight() {
        m_model = ModelPtr();
        m_object = ObjectPtr();
    }
    AbstractDataFlyweight(const AbstractDataFlyweight&) = delete;
    AbstractDataFlyweight& operator=(const AbstractDataFlyweight&) = delete;

    virtual TypeCode Type() const = 0;
    virtual const Id& ID() const = 0;
    virtual void RefreshAll() {}
    virtual void RefreshField(FieldCode) {}
    virtual void RefreshProperty(const Key&, Time) {}

    const ObjectPtr& Data() const { return m_object; }
    const ModelPtr& Model() const { return m_model; }

private:
    ObjectPtr m_object;
    ModelPtr m_model;
};

} // namespace oxel::ui::common
