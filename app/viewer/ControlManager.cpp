// GLEW only: this file includes no Qt GL header.
#include <GL/glew.h>

#include <viewer/ControlManager.h>

#include <viewer/AbstractViewModel.h>
#include <viewer/ControlFactory.h>

#include <common/document/OxelDocument.h>
#include <common/gl/OxelRenderContext.h>

#include <glaro/gl/KtTexture.h>
#include <project/AbstractAsset.h>
#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/VisualObject.h>

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace oxel::ui::viewer {

using kcore::KtID;

struct ControlManager::Impl {
    std::shared_ptr<AbstractViewModel> viewModel;
    std::map<int, std::shared_ptr<kcore::gl::KtTexture>> assets;
    std::vector<ControlPtr> controls;
    bool dispatching = false;
    bool interacting = false;
    std::map<int, int> controlTypes;
    std::vector<ControlPtr> clickOrder;
    std::vector<ControlPtr> renderOrder;
    // Every control in tree order: the top-level controls in their order, each after its children's
    // trees in the children's order, as making the trees registers them. Controls made again later
    // (a container's new children) take the place of the ones they replace, so that among equal
    // stacking orders the click and render orders are a populate's, however the trees changed.
    std::vector<ControlPtr> scanOrder;
    // A control came since the orders were last put in tree order: the click and render orders
    // follow the scan order then.
    bool ordersDirty = true;
    // Every control in the three orders, by the id of its object, in scan order: a look-up by id
    // needs no sorted list.
    std::unordered_map<KtID, std::vector<ControlPtr>> byObject;
    // While Clear lets the top-level controls go, the trees they unregister as they die are taken
    // out of the orders in one pass afterwards rather than one search each.
    bool clearing = false;
    std::unordered_set<const Control*> dropped;

    bool IsRegistered(const Control& control) const {
        const auto it = byObject.find(control.Object()->ID());
        return it != byObject.end() && std::any_of(it->second.begin(), it->second.end(),
                                                   [&](const ControlPtr& c) { return c.get() == &control; });
    }
    void Index(const ControlPtr& control) { byObject[control->Object()->ID()].push_back(control); }
    void Unindex(const Control& control) {
        const auto it = byObject.find(control.Object()->ID());
        if (it == byObject.end())
            return;
        auto& same = it->second;
        const auto at =
            std::find_if(same.begin(), same.end(), [&](const ControlPtr& c) { return c.get() == &control; });
        if (at != same.end())
            same.erase(at);
        if (same.empty())
            byObject.erase(it);
    }
    void Append(const ControlPtr& control) {
        Index(control);
        scanOrder.push_back(control);
        ordersDirty = true;
    }
    // Moves the controls of the set out of the orders into graveyard, keeping the orders of the
    // rest; the caller lets them die once the lists are whole again.
    void DropFromOrders(const std::unordered_set<const Control*>& gone, std::vector<ControlPtr>& graveyard) {
        for (std::vector<ControlPtr>* list : {&clickOrder, &renderOrder, &scanOrder}) {
            std::vector<ControlPtr> kept;
            kept.reserve(list->size());
            for (ControlPtr& control : *list)
                (gone.count(control.get()) ? graveyard : kept).push_back(std::move(control));
            list->swap(kept);
        }
    }
    void FlushDropped() {
        if (dropped.empty())
            return;
        std::vector<ControlPtr> graveyard;
        const std::unordered_set<const Control*> gone = std::move(dropped);
        dropped.clear();
        DropFromOrders(gone, graveyard);
    }

    // The answers of IsAnimationShown while a hover pass runs, by animation class and source; the
    // last one asked is kept aside, as the controls of one object mostly come one after another.
    struct SourceKey {
        const std::type_info* kind;
        const void* source;
        bool operator==(const SourceKey& other) const {
            return source == other.source && (kind == other.kind || *kind == *other.kind);
        }
    };
    struct SourceHash {
        std::size_t operator()(const SourceKey& key) const { return std::hash<const void*>()(key.source); }
    };
    bool hovering = false;
    std::unordered_map<SourceKey, bool, SourceHash> shown;
    std::optional<std::pair<SourceKey, bool>> lastShown;
    // Controls keep their last hover answer under this stamp from one mouse move to the next: at
    // the playhead it changes only with the document, the view or the controls, and each such
    // change reaches the manager first (a notification, a refresh, a populate, a control made or
    // dropped, any input other than a hover), which takes a new stamp. The playhead itself is
    // compared on every move.
    std::uint64_t shownStamp = 1;
    int shownTime = 0;

    void ForgetShown() { ++shownStamp; }
    bool ShownNow(const AbstractObjectAnimation& animation) const;
    bool RememberShown(const SourceKey& key, const AbstractObjectAnimation& animation);

    void MakeContextCurrent() const {
        if (const auto context = viewModel->RenderContext())
            context->MakeCurrent();
    }
};

// Each child's tree before the child, the children in their order, the control last: the order
// in which making the tree registers it.
void ControlManager::RankTree(Control& control, std::uint64_t& next) {
    for (const ControlPtr& child : control.Children())
        RankTree(*child, next);
    control.m_rank = next++;
}

void ControlManager::PutInTreeOrder() {
    std::vector<ControlPtr>& scanOrder = m_impl->scanOrder;
    std::vector<ControlPtr>& clickOrder = m_impl->clickOrder;
    std::vector<ControlPtr>& renderOrder = m_impl->renderOrder;
    constexpr std::uint64_t unreached = ~std::uint64_t(0);
    for (const ControlPtr& control : scanOrder)
        control->m_rank = unreached;
    std::uint64_t next = 0;
    for (const ControlPtr& top : m_impl->controls)
        RankTree(*top, next);
    // A control registered outside every tree (one being made, or held apart) stays behind the
    // control registered before it.
    std::uint64_t previous = 0;
    for (const ControlPtr& control : scanOrder) {
        if (control->m_rank == unreached)
            control->m_rank = previous;
        previous = control->m_rank;
    }
    std::stable_sort(scanOrder.begin(), scanOrder.end(),
                     [](const ControlPtr& a, const ControlPtr& b) { return a->m_rank < b->m_rank; });
    for (std::size_t i = 0; i < scanOrder.size(); ++i)
        scanOrder[i]->m_rank = i;
    clickOrder = scanOrder;
    std::stable_sort(clickOrder.begin(), clickOrder.end(),
                     [](const ControlPtr& a, const ControlPtr& b) { return a->Order() < b->Order(); });
    renderOrder = scanOrder;
    std::stable_sort(renderOrder.begin(), renderOrder.end(),
                     [](const ControlPtr& a, const ControlPtr& b) { return a->Order() > b->Order(); });
    for (auto& [id, same] : m_impl->byObject)
        if (same.size() > 1)
            std::sort(same.begin(), same.end(),
                      [](const ControlPtr& a, const ControlPtr& b) { return a->m_rank < b->m_rank; });
    m_impl->ordersDirty = false;
}

// Marks one input dispatch, however it ends.
class ControlManager::DispatchGuard {
public:
    explicit DispatchGuard(Impl& impl) : m_impl(impl) { m_impl.dispatching = true; }
    ~DispatchGuard() { m_impl.dispatching = false; }
    DispatchGuard(const DispatchGuard&) = delete;
    DispatchGuard& operator=(const DispatchGuard&) = delete;

private:
    Impl& m_impl;
};

// Marks the hover test of one mouse move: nothing a control does in it changes what is active.
class ControlManager::HoverPass {
public:
    explicit HoverPass(ControlManager& manager) : m_manager(manager) {
        m_manager.m_impl->hovering = true;
        m_manager.m_hoverStamp = m_manager.m_impl->shownStamp;
    }
    ~HoverPass() {
        Impl& impl = *m_manager.m_impl;
        impl.hovering = false;
        m_manager.m_hoverStamp = 0;
        if (!impl.shown.empty())
            impl.shown.clear();
        impl.lastShown.reset();
    }
    HoverPass(const HoverPass&) = delete;
    HoverPass& operator=(const HoverPass&) = delete;

private:
    ControlManager& m_manager;
};

namespace {

std::shared_ptr<kcore::gl::KtTexture> IconTexture(const char* resource) {
    QImage image = QImage(QString::fromLatin1(resource)).convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) {
        // A missing icon draws nothing rather than garbage.
        image = QImage(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
    }
    return std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, image.width(), image.height(),
                                                  GL_BGRA, GL_UNSIGNED_BYTE, GL_NEAREST, image.constBits());
}

void Erase(std::vector<ControlPtr>& list, const ControlPtr& control) {
    const auto it = std::find(list.begin(), list.end(), control);
    if (it != list.end())
        list.erase(it);
}

} // namespace

ControlManager::ControlManager(const std::shared_ptr<AbstractViewModel>& viewModel)
    : m_impl(std::make_unique<Impl>()) {
    m_impl->viewModel = viewModel;
    m_impl->MakeContextCurrent();
    const struct {
        int key;
        const char* resource;
    } icons[] = {{LightOmni, ":/Icons/Special/light_omni.png"},
                 {LightParallel, ":/Icons/Special/light_parallel.png"},
                 {LightSpot, ":/Icons/Special/light_spot.png"},
                 {CrossHair, ":/Icons/Special/cross_hair.png"},
                 {CrossHairHover, ":/Icons/Special/cross_hair_hover.png"}};
    for (const auto& icon : icons)
        m_impl->assets[icon.key] = IconTexture(icon.resource);
}

ControlManager::ControlManager(const std::shared_ptr<AbstractViewModel>& viewModel, GeometryOnly)
    : m_impl(std::make_unique<Impl>()) {
    m_impl->viewModel = viewModel;
}

ControlManager::~ControlManager() {
    if (!m_impl->assets.empty()) {
        // A pane may go while an export holds the context on its own thread: the textures then
        // go after the export, in the context.
        auto assets = std::make_shared<decltype(m_impl->assets)>(std::move(m_impl->assets));
        m_impl->assets.clear();
        if (const auto context = m_impl->viewModel->RenderContext())
            context->ReleaseInContext([assets] { assets->clear(); });
    }
    Clear();
}

const std::shared_ptr<AbstractViewModel>& ControlManager::ViewModel() const {
    return m_impl->viewModel;
}

std::map<int, int>& ControlManager::ControlTypes() {
    return m_impl->controlTypes;
}

std::shared_ptr<kcore::gl::KtTexture> ControlManager::Asset(int key) const {
    const auto it = m_impl->assets.find(key);
    return it == m_impl->assets.end() ? nullptr : it->second;
}

QList<KtID> ControlManager::TimelineObjects() const {
    QList<KtID> ids;
    AbstractViewModel& model = *m_impl->viewModel;
    if (model.Type() != ViewModelType::Sequence) {
        const project::ProjectPtr project = model.Document()->GetProject();
        for (const project::LayerPtr& layer : model.Composition()->Layers()) {
            if (layer->Type() == project::LayerType::AssetLayer) {
                const auto assetLayer = std::static_pointer_cast<project::AssetLayer>(layer);
                const project::AssetPtr asset = assetLayer->Asset(project->Assets());
                // Media without pictures has nothing to show a control on.
                if (asset && asset->Type() == project::AssetType::MediaAsset && !assetLayer->HasVideo())
                    continue;
            }
            ids.append(layer->ID());
        }
        return ids;
    }
    QList<std::shared_ptr<project::VisualObject>> clips;
    model.VisualObjects(clips);
    for (const auto& clip : clips)
        ids.append(clip->ID());
    return ids;
}

void ControlManager::Populate() {
    Clear();
    // A manager is made, and populated, before its tool fills the registry: with no entry no object
    // gets a control, and asking each object for its animation would only be thrown away.
    if (m_impl->controlTypes.empty())
        return;
    for (const KtID& id : TimelineObjects()) {
        // An object the model has not cached gets no control; the others still do.
        try {
            CreateControl(id);
        } catch (const std::domain_error&) {
        }
    }
}

ControlPtr ControlManager::CreateControl(const KtID& id) {
    m_impl->ForgetShown();
    if (m_impl->byObject.count(id))
        return nullptr;
    const int dataType = int(m_impl->viewModel->FindItem(id)->ObjectType());
    ControlPtr control = CreateControlForObject(id, dataType, m_impl->viewModel, this);
    if (!control)
        return nullptr;
    m_impl->controls.push_back(control);
    m_impl->Append(control);
    return control;
}

void ControlManager::RemoveControl(const KtID& id) {
    m_impl->ForgetShown();
    const auto same = m_impl->byObject.find(id);
    if (same == m_impl->byObject.end())
        return;
    // The object's own controls are few: the top-level one is found by address, not by asking
    // every control for its object.
    const std::vector<ControlPtr>& candidates = same->second;
    auto& controls = m_impl->controls;
    const auto it = std::find_if(controls.begin(), controls.end(), [&](const ControlPtr& c) {
        return std::find(candidates.begin(), candidates.end(), c) != candidates.end();
    });
    if (it == controls.end())
        return;
    const ControlPtr control = *it;
    controls.erase(it);
    m_impl->Unindex(*control);
    Erase(m_impl->renderOrder, control);
    Erase(m_impl->clickOrder, control);
    Erase(m_impl->scanOrder, control);
}

ControlPtr ControlManager::Find(const KtID& id) {
    if (m_impl->ordersDirty)
        PutInTreeOrder();
    const auto same = m_impl->byObject.find(id);
    if (same == m_impl->byObject.end())
        return nullptr;
    // The first in click order: the lowest stacking order, the earliest in tree order among equals.
    ControlPtr first;
    for (const ControlPtr& control : same->second)
        if (!first || control->Order() < first->Order())
            first = control;
    return first;
}

std::vector<ControlPtr> ControlManager::FindControls(const KtID& id, int controlType) {
    std::vector<ControlPtr> found;
    for (const ControlPtr& control : ClickOrder())
        if (control->ID() == id && control->Type() == controlType)
            found.push_back(control);
    return found;
}

void ControlManager::Clear() {
    Impl& impl = *m_impl;
    while (!impl.controls.empty()) {
        impl.ForgetShown();
        std::vector<ControlPtr> top;
        top.swap(impl.controls);
        std::unordered_set<const Control*> gone;
        gone.reserve(top.size());
        for (const ControlPtr& control : top) {
            gone.insert(control.get());
            impl.Unindex(*control);
        }
        std::vector<ControlPtr> graveyard;
        impl.DropFromOrders(gone, graveyard);
        graveyard.clear();
        // First to last, as they were made; each takes its tree out of the manager as it dies.
        impl.clearing = true;
        for (ControlPtr& control : top)
            control.reset();
        impl.clearing = false;
        impl.FlushDropped();
    }
}

void ControlManager::Register(const ControlPtr& control) {
    m_impl->ForgetShown();
    if (control->IsPressed())
        m_mayBePressed = true;
    // Registered already, it may have joined another tree.
    m_impl->ordersDirty = true;
    if (m_impl->IsRegistered(*control))
        return;
    // A control dropped during a clear and back again goes to the end, as it would have.
    m_impl->FlushDropped();
    m_impl->Append(control);
}

void ControlManager::Unregister(const ControlPtr& control) {
    m_impl->ForgetShown();
    if (!m_impl->IsRegistered(*control))
        return;
    m_impl->Unindex(*control);
    if (m_impl->clearing) {
        m_impl->dropped.insert(control.get());
        return;
    }
    Erase(m_impl->renderOrder, control);
    Erase(m_impl->clickOrder, control);
    Erase(m_impl->scanOrder, control);
}

std::vector<ControlPtr> ControlManager::ClickSorted() {
    return ClickOrder();
}

const std::vector<ControlPtr>& ControlManager::ClickOrder() {
    if (m_impl->ordersDirty)
        PutInTreeOrder();
    return m_impl->clickOrder;
}

std::vector<ControlPtr> ControlManager::RenderSorted() {
    if (m_impl->ordersDirty)
        PutInTreeOrder();
    return m_impl->renderOrder;
}

std::vector<ControlPtr> ControlManager::Controls() {
    return ClickSorted();
}

std::vector<ControlPtr>& ControlManager::TopLevelControls() {
    return m_impl->controls;
}

std::vector<ControlPtr> ControlManager::ControlsOfType(int controlType) {
    std::vector<ControlPtr> found;
    for (const ControlPtr& control : ClickOrder())
        if (control->Type() == controlType)
            found.push_back(control);
    return found;
}

std::vector<ControlPtr> ControlManager::SelectedControlsOfType(int controlType) {
    std::vector<ControlPtr> found;
    for (const ControlPtr& control : ControlsOfType(controlType))
        if (control->Selected() && control->IsActive())
            found.push_back(control);
    return found;
}

std::vector<ControlPtr> ControlManager::RubberBandControls() {
    std::vector<ControlPtr> found;
    for (const ControlPtr& control : ClickOrder())
        if (control->Settings().RubberBandSelectable)
            found.push_back(control);
    return found;
}

ControlPtr ControlManager::ControlAt(int x, int y) {
    for (const ControlPtr& control : ClickSorted())
        if (control->IsActive() && control->IsClickable(x, y))
            return control;
    return nullptr;
}

ControlPtr ControlManager::SelectedControlAt(int x, int y) {
    for (const ControlPtr& control : ClickSorted())
        if (control->Selected() && control->IsActive() && control->IsClickable(x, y))
            return control;
    return nullptr;
}

std::vector<ControlPtr> ControlManager::ControlsOfTypeAt(int x, int y, int controlType) {
    std::vector<ControlPtr> found;
    for (const ControlPtr& control : ClickSorted())
        if (control->Type() == controlType && control->IsActive() && control->IsClickable(x, y))
            found.push_back(control);
    return found;
}

std::vector<PropertyModifierPtr> ControlManager::GatherModifiers(const char* name, int dimensions) {
    std::vector<PropertyModifierPtr> found;
    if (m_impl->ordersDirty)
        PutInTreeOrder();
    const std::vector<ControlPtr> scan = m_impl->scanOrder;
    for (const ControlPtr& control : scan) {
        if (!control->Selected())
            continue;
        if (dimensions >= 0) {
            const AbstractObjectAnimationPtr& animation = control->Animation();
            if (!animation || (animation->Dimensions() == 0) != (dimensions == 0))
                continue;
        }
        for (const PropertyModifierPtr& modifier : control->PropertyModifiers()) {
            if (std::strcmp(modifier->PropertyName(), name) != 0)
                continue;
            const bool known = std::any_of(found.begin(), found.end(), [&](const PropertyModifierPtr& m) {
                return m->ObjectID() == modifier->ObjectID();
            });
            if (!known)
                found.push_back(modifier);
        }
    }
    return found;
}

std::vector<PropertyModifierPtr> ControlManager::PropertyModifiers(const char* name) {
    return GatherModifiers(name, -1);
}

std::vector<PropertyModifierPtr> ControlManager::FlatPropertyModifiers(const char* name) {
    return GatherModifiers(name, 0);
}

std::vector<PropertyModifierPtr> ControlManager::PropertyModifiers3D(const char* name) {
    return GatherModifiers(name, 1);
}

bool ControlManager::IsAnyControlPressed() const {
    return std::any_of(m_impl->controls.begin(), m_impl->controls.end(),
                       [](const ControlPtr& c) { return c->IsPressedInTree(); });
}

bool ControlManager::MousePress(MouseState* state, const KtID& preferred) {
    m_impl->ForgetShown();
    const DispatchGuard guard(*m_impl);
    const std::vector<ControlPtr> controls = ClickSorted();
    ControlPtr taken;
    if (!preferred.IsNull())
        for (const ControlPtr& control : controls)
            if (control->ID() == preferred && control->HandleMousePress(*state)) {
                taken = control;
                break;
            }
    if (!taken)
        for (const ControlPtr& control : controls)
            if (control->HandleMousePress(*state)) {
                taken = control;
                break;
            }
    if (!taken)
        return false;
    SuspendIdleChildren();
    return true;
}

void ControlManager::SuspendIdleChildren() {
    const std::vector<ControlPtr> topLevel = m_impl->controls;
    for (const ControlPtr& control : topLevel)
        if (control->IsPressedInTree())
            control->SuspendIdleChildren();
}

bool ControlManager::Impl::ShownNow(const AbstractObjectAnimation& animation) const {
    if (!animation.IsActive())
        return false;
    const AbstractViewModel& model = *viewModel;
    return !(animation.Dimensions() == 0 ? model.IsCameraView() : !model.HasActiveCamera());
}

bool ControlManager::Impl::RememberShown(const SourceKey& key, const AbstractObjectAnimation& animation) {
    // A second source: from here on the answers are kept by source.
    if (lastShown)
        shown.emplace(lastShown->first, lastShown->second);
    const auto it = shown.find(key);
    const bool answer = it != shown.end() ? it->second : ShownNow(animation);
    lastShown.emplace(key, answer);
    return answer;
}

bool ControlManager::IsAnimationShown(const AbstractObjectAnimation& animation) {
    Impl& impl = *m_impl;
    if (impl.hovering)
        if (const void* source = animation.ActivitySource()) {
            const Impl::SourceKey key{&typeid(animation), source};
            if (impl.lastShown && impl.lastShown->first == key)
                return impl.lastShown->second;
            return impl.RememberShown(key, animation);
        }
    return impl.ShownNow(animation);
}

bool ControlManager::MouseMove(MouseState* state) {
    const DispatchGuard guard(*m_impl);
    // Walked in place while no control can change the lists: only a pressed control's move does
    // any work, and the hover test only asks.
    bool cleared = false;
    if (m_mayBePressed) {
        bool anyPressed = false;
        for (const ControlPtr& control : ClickOrder()) {
            control->SetHovered(false);
            anyPressed = anyPressed || control->IsPressed();
        }
        if (anyPressed) {
            const std::vector<ControlPtr> controls = ClickOrder();
            for (const ControlPtr& control : controls)
                if (control->HandleMouseMove(*state))
                    return true;
            // The move may have changed the document before its notifications arrive.
            m_impl->ForgetShown();
        } else {
            m_mayBePressed = false;
        }
        cleared = true;
    }
    m_impl->viewModel->RenderFlags().overlayDirty = true;
    const std::vector<ControlPtr>& controls = ClickOrder();
    if (controls.empty())
        return false;
    const int time = m_impl->viewModel->CurrentTimeIndicator();
    if (time != m_impl->shownTime) {
        m_impl->ForgetShown();
        m_impl->shownTime = time;
    }
    // With nothing pressed the last hover is cleared in the same walk as the hover test: a test
    // reads only its own control's state.
    const HoverPass pass(*this);
    auto it = controls.begin();
    while (it != controls.end()) {
        Control& control = **it++;
        if (!cleared)
            control.SetHovered(false);
        if (control.HandleMouseHover(*state))
            break;
    }
    if (!cleared)
        for (; it != controls.end(); ++it)
            (*it)->SetHovered(false);
    return false;
}

bool ControlManager::MouseRelease(MouseState* state) {
    m_impl->ForgetShown();
    const DispatchGuard guard(*m_impl);
    const std::vector<ControlPtr> controls = ClickSorted();
    for (const ControlPtr& control : controls) {
        if (!control->HandleMouseRelease(*state))
            continue;
        const std::vector<ControlPtr> topLevel = m_impl->controls;
        for (const ControlPtr& top : topLevel)
            if (!top->IsPressedInTree())
                top->ResumeChildren();
        return true;
    }
    return false;
}

bool ControlManager::MouseDoubleClick(MouseState* state) {
    m_impl->ForgetShown();
    const DispatchGuard guard(*m_impl);
    const std::vector<ControlPtr> controls = ClickSorted();
    for (const ControlPtr& control : controls)
        if (control->HandleMouseDoubleClick(*state))
            return true;
    return false;
}

bool ControlManager::KeyPress(QKeyEvent* event) {
    m_impl->ForgetShown();
    const DispatchGuard guard(*m_impl);
    const std::vector<ControlPtr> controls = m_impl->controls;
    for (const ControlPtr& control : controls)
        if (control->HandleKeyPress(event))
            return true;
    return false;
}

bool ControlManager::KeyRelease(QKeyEvent* event) {
    m_impl->ForgetShown();
    const DispatchGuard guard(*m_impl);
    const std::vector<ControlPtr> controls = m_impl->controls;
    for (const ControlPtr& control : controls)
        if (control->HandleKeyRelease(event))
            return true;
    return false;
}

void ControlManager::SetIdle(bool idle) {
    m_impl->ForgetShown();
    m_impl->interacting = !idle;
}

bool ControlManager::IsIdle() const {
    return !m_impl->interacting;
}

bool ControlManager::IsEligible(const Control& control) const {
    if (!m_impl->dispatching && !m_impl->interacting)
        return true;
    return control.Settings().RefreshDuringDrag && !control.IsPressedInTree();
}

template <typename Notify> void ControlManager::NotifyMatching(const KtID& id, Notify notify) {
    const std::vector<ControlPtr> controls = ClickSorted();
    for (const ControlPtr& control : controls) {
        if (!IsEligible(*control))
            continue;
        if (control->ID() == m_impl->viewModel->AncestorID(id, common::DataType(control->DataType())))
            notify(*control);
    }
}

void ControlManager::NotifyInserted(const KtID& id, int) {
    m_impl->ForgetShown();
    NotifyMatching(id, [](Control& c) { c.NotifyInserted(); });
}

void ControlManager::NotifyRemoved(const KtID& id, int) {
    m_impl->ForgetShown();
    NotifyMatching(id, [](Control& c) { c.NotifyRemoved(); });
}

void ControlManager::NotifyChanged(const KtID& id, int) {
    m_impl->ForgetShown();
    NotifyMatching(id, [](Control& c) { c.NotifyChanged(); });
}

bool ControlManager::IsBroadcastField(int field) {
    using namespace common;
    // The current times, the display options and a reloaded asset concern every control.
    return CodeIn(field, {DataFieldSequenceCti, DataFieldViewerOptions, DataFieldAssetReloaded,
                          DataFieldCompositionCti, DataFieldSequenceViewerCti, DataFieldViewerCti});
}

void ControlManager::NotifyDataChanged(const KtID& id, int, int field) {
    m_impl->ForgetShown();
    m_impl->viewModel->RenderFlags().overlayDirty = true;
    if (!IsBroadcastField(field)) {
        NotifyMatching(id, [field](Control& c) { c.NotifyDataChanged(field); });
        return;
    }
    const std::vector<ControlPtr> controls = ClickSorted();
    for (const ControlPtr& control : controls)
        if (IsEligible(*control))
            control->NotifyDataChanged(field);
}

void ControlManager::Refresh() {
    m_impl->ForgetShown();
    if (m_impl->dispatching || m_impl->interacting)
        return;
    m_impl->viewModel->RenderFlags().overlayDirty = true;
    const std::vector<ControlPtr> controls = ClickSorted();
    for (const ControlPtr& control : controls)
        control->Refresh();
}

bool ControlManager::AnyRenders() {
    const std::vector<ControlPtr> controls = RenderSorted();
    return std::any_of(controls.begin(), controls.end(),
                       [](const ControlPtr& control) { return control->Renders(); });
}

void ControlManager::Render() {
    // A stale error of the scene's render is not the first control's.
    while (glGetError() != GL_NO_ERROR) {
    }
    const std::vector<ControlPtr> controls = RenderSorted();
    for (const ControlPtr& control : controls)
        control->HandleRender();
}

} // namespace oxel::ui::viewer
