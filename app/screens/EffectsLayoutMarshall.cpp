/*
 * Turns the layout XML of the effects screen into a tree of nodes, then the nodes into docked and
 * floating widgets. Loading runs ReadScreen, ApplyOpenCompositeShots, DropUnknownCompositions and
 * Validate in that order; when a step throws, Load and LoadWorkspace start again from a plainer
 * layout. Build makes the widgets and must follow a load that succeeded. Nodes are held by m_root
 * and m_floating, which Build walks, and also found by generated identifier through m_containers
 * and m_panels, so both sides must change together. The functions at the end prepare layout XML
 * for storage and work on its text alone.
 */
#include <model/MetadataKeys.h>
#include <screens/EffectsLayoutMarshall.h>

#include <common/application/ProjectFile.h>
#include <common/document/OxelDocument.h>
#include <common/formats/ScreenXmlException.h>
#include <common/formats/XmlAttributeReaders.h>
#include <docking/AbstractPanel.h>
#include <docking/Container.h>
#include <docking/ContainerGroup.h>
#include <docking/ContainerLayout.h>
#include <docking/ContainerManager.h>
#include <kit/WindowGeometry.h>
#include <model/PanelType.h>
#include <model/WorkspaceInfo.h>
#include <panels/CompositionTimelinePanel.h>
#include <panels/EffectsPanelManager.h>
#include <screens/EffectsScreen.h>
#include <settings/ApplicationSettings.h>

#include <project/AssetList.h>
#include <project/Project.h>
#include <project/XmlHelpers.h>

#include <QDomDocument>
#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace oxel::ui {

namespace {

constexpr std::uint32_t kTimelineKind = common::MetadataKeyTimelineKind;
constexpr std::uint32_t kTimelineId = common::MetadataKeyTimelineId;
constexpr std::uint32_t kActivePanelType = common::MetadataKeyActivePanelType;
// These two values are the ones ReadOpenCompositeShots accepts as TimelineType, and they are
// stored in the project under kTimelineKind.
constexpr int kSequenceKind = 1200;
constexpr int kCompositionKind = 1404;
constexpr unsigned kLayoutVersion = 1;
const QString kBuiltInLayout = QStringLiteral(":/Data/XML/DefaultScreenLayout.xml");

using common::ScreenXmlException;

[[noreturn]] void Fail(const QString& text) {
    throw ScreenXmlException(0, text, QString());
}

// One bit, at most the highest kind's.
bool IsPanelTypeBit(int type) {
    // A power of two shares no bit with the number below it: 16 & 15 is 0 and passes, while 24 &
    // 23 is 16 and fails.
    return type > 0 && type <= common::PanelTypeLifeTime && (type & (type - 1)) == 0;
}

// The kinds the panel manager can make; anything else would fail only at build time.
bool IsBuildablePanelType(int type) {
    // Validate applies this stricter test. ReadPanels asks only for a single bit, so a panel of
    // type 8 is read and then refused once the whole layout is known.
    return type != 8 && IsPanelTypeBit(type);
}

int ReadOrientation(const QXmlStreamReader& reader) {
    const unsigned orientation = common::ReadUIntAttribute(reader, QStringLiteral("Orientation"));
    if (orientation != 1 && orientation != 2)
        throw ScreenXmlException(reader.lineNumber(), QStringLiteral("Invalid attribute value"),
                                 QStringLiteral("Orientation"));
    return int(orientation);
}

int ReadInt(const QXmlStreamReader& reader, const char* name) {
    return common::ReadIntAttribute(reader, QString::fromLatin1(name), 0, 0, false);
}

double ReadStretch(const QXmlStreamReader& reader) {
    return common::ReadDoubleAttribute(reader, QStringLiteral("Stretch"), 0.0, 0.0, false);
}

QString BuiltInLayoutText() {
    QFile file(kBuiltInLayout);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // A resource that cannot be opened gives empty text, which ReadScreen refuses like any other
    // broken layout.
    return QString::fromUtf8(file.readAll());
}

} // namespace

// ---- Nodes -------------------------------------------------------------------------------------

class EffectsLayoutMarshall::NContainer : public NAbstractContainer {
public:
    // A node for one tabbed container. Its identifier is made here, not read from the XML, so it
    // links panels to their container during one load and means nothing afterwards.
    NContainer(EffectsLayoutMarshall* marshall, bool hasFocus, double stretch, Kind kind = KindContainer)
        : NAbstractContainer(kind), marshall(marshall), HasFocus(hasFocus), Stretch(stretch) {}
    kcore::KtID Id() const override { return id; }
    bool IsEmpty() const override { return panels.empty(); }
    bool IsValid() const override {
        // any_of over no panels is false, so a container without panels is not valid either.
        return std::any_of(panels.begin(), panels.end(),
                           [](const NPanelPtr& p) { return p->IsCurrentPanel; });
    }
    void AddPanel(const NPanelPtr& panel) override {
        // The owner is how AddPanelBeside, SetPanelState and DropUnknownCompositions get from a
        // panel to its container through m_containers. The panel is not entered in m_panels here;
        // whoever calls this does that.
        panel->owner = id;
        panels.push_back(panel);
    }
    void RemovePanel(const kcore::KtID& panelNodeId) override {
        // panelNodeId may refer to the identifier inside the very panel being removed, so the
        // caller has to hold that panel until this returns. DropUnknownCompositions does so
        // through its list.
        std::erase_if(panels, [&](const NPanelPtr& p) { return p->id == panelNodeId; });
        if (GetKind() == KindContainer)
            marshall->m_panels.erase(panelNodeId);
    }
    void SetCurrentPanel(const kcore::KtID& panelNodeId) override {
        // At most one panel stays current. An identifier that is not in this container leaves none
        // current, so callers pass one taken from its own panels.
        for (const NPanelPtr& panel : panels)
            panel->IsCurrentPanel = panel->id == panelNodeId;
    }
    void Read(QXmlStreamReader& reader) override {
        marshall->ReadPanels(reader, *this, QStringLiteral("Container"),
                             QStringLiteral("Failed to load container panels"));
    }
    void Build(QWidget* parent) override {
        // The parent is the screen or a ContainerGroup. Stretch counts only when that parent has a
        // ContainerLayout to append to.
        auto* layout = qobject_cast<ContainerLayout*>(parent->layout());
        auto* container = new Container(marshall->m_model, marshall->m_panelManager, HasFocus, false, parent);
        if (layout != nullptr)
            layout->AppendWidget(container, parent, Stretch);
        marshall->m_containerManager->AddContainer(container);
        marshall->BuildPanels(container, panels);
    }

    EffectsLayoutMarshall* marshall;
    kcore::KtID id = kcore::KtID::Generate();
    bool HasFocus;
    double Stretch;
    std::vector<NPanelPtr> panels;
};

class EffectsLayoutMarshall::NFloatingContainer : public NContainer {
public:
    // The stretch is a fixed 1.0 that Build does not use, since a floating window is not appended
    // to its parent's layout.
    NFloatingContainer(EffectsLayoutMarshall* marshall, bool hasFocus, const QByteArray& geometry)
        : NContainer(marshall, hasFocus, 1.0, KindFloating), Geometry(geometry) {}
    void Read(QXmlStreamReader& reader) override {
        marshall->ReadPanels(reader, *this, QStringLiteral("FloatingWindow"),
                             QStringLiteral("Failed to load floating layout"));
    }
    void Build(QWidget* parent) override {
        auto* container = new Container(marshall->m_model, marshall->m_panelManager, HasFocus, true, parent);
        marshall->BuildPanels(container, panels);
        marshall->m_containerManager->AddContainer(container);
        // A geometry saved by another platform or screen setup does not restore: centre it instead.
        if (!common::RestoreGeometryOnScreens(*container, QByteArray::fromBase64(Geometry)))
            Container::CentreOverMainWindow(container, container->sizeHint());
        // Shown last, so the window comes up with its panels and position already set.
        container->show();
    }

    QByteArray Geometry;
};

class EffectsLayoutMarshall::NContainerGroup : public NAbstractContainer {
public:
    // A group holds a layout of its own, whose children may again be groups; level counts how deep
    // it lies. Groups are not entered in m_containers, so no panel has one as its owner and the
    // panel methods below have nothing to do.
    NContainerGroup(EffectsLayoutMarshall* marshall, double stretch, int level)
        : NAbstractContainer(KindGroup), Stretch(stretch), layout(std::make_shared<NLayout>(marshall)),
          level(level) {}
    kcore::KtID Id() const override { return id; }
    bool IsEmpty() const override { return layout->IsEmpty(); }
    bool IsValid() const override { return layout->Validate(); }
    void AddPanel(const NPanelPtr&) override {}
    void RemovePanel(const kcore::KtID&) override {}
    void SetCurrentPanel(const kcore::KtID&) override {}
    void Read(QXmlStreamReader& reader) override {
        while (!reader.atEnd() && !reader.hasError()) {
            reader.readNext();
            // The end tags of nested groups are consumed by their own Read calls inside
            // ReadLayoutChildren, so the one seen here closes this group.
            if (reader.isEndElement() && reader.name() == QLatin1String("ContainerGroup"))
                return;
            if (reader.isStartElement() && reader.name() == QLatin1String("ContainerLayout")) {
                // The attributes must be taken while the reader still stands on the start element,
                // before ReadLayoutChildren moves it on. If a group has two ContainerLayout
                // elements, the second one's values replace the first's and the children of both
                // are kept.
                layout->orientation = ReadOrientation(reader);
                layout->spacing = ReadInt(reader, "Spacing");
                layout->marginLeft = ReadInt(reader, "MarginsLeft");
                layout->marginTop = ReadInt(reader, "MarginsTop");
                layout->marginRight = ReadInt(reader, "MarginsRight");
                layout->marginBottom = ReadInt(reader, "MarginsBottom");
                layout->marshall->ReadLayoutChildren(reader, layout, QStringLiteral("ContainerLayout"),
                                                     level);
            }
        }
        // Reached when the text ends or breaks before the closing tag.
        Fail(QStringLiteral("Failed to load layout"));
    }
    void Build(QWidget* parent) override {
        auto* group = new ContainerGroup(parent);
        group->Layout()->SetOrientation(layout->orientation);
        group->SetMargins(layout->marginLeft, layout->marginTop, layout->marginRight, layout->marginBottom);
        group->Layout()->SetSpacing(layout->spacing);
        // The group joins its parent's layout before its children are built, and it is then the
        // parent that the children append themselves to. The recursion thus builds from the
        // outside in.
        if (auto* parentLayout = qobject_cast<ContainerLayout*>(parent->layout()))
            parentLayout->AppendWidget(group, parent, Stretch);
        for (const NAbstractContainerPtr& child : layout->children)
            child->Build(group);
    }

    kcore::KtID id = kcore::KtID::Generate();
    double Stretch;
    NLayoutPtr layout;
    int level;
};

bool EffectsLayoutMarshall::NLayout::IsEmpty() const {
    // A layout with no children counts as empty, and so does one whose groups are all empty at
    // every depth.
    return std::all_of(children.begin(), children.end(),
                       [](const NAbstractContainerPtr& c) { return c->IsEmpty(); });
}

bool EffectsLayoutMarshall::NLayout::Validate() {
    // For a group, IsValid runs this same method on the inner layout, so the deeper levels are
    // checked and pruned before the loop below asks IsEmpty here. A group that holds nothing but
    // an empty group thus loses its child first and is then dropped itself.
    for (const NAbstractContainerPtr& child : children)
        if (!child->IsValid())
            return false;
    std::erase_if(children, [this](const NAbstractContainerPtr& child) {
        if (!child->IsEmpty())
            return false;
        marshall->m_containers.erase(child->Id());
        return true;
    });
    return true;
}

// ---- The marshall ------------------------------------------------------------------------------

EffectsLayoutMarshall::EffectsLayoutMarshall(const std::shared_ptr<common::OxelDocument>& document,
                                             const WindowSystemModelPtr& model,
                                             const std::shared_ptr<ContainerManager>& containerManager,
                                             const std::shared_ptr<EffectsPanelManager>& panelManager)
    : m_document(document), m_model(model), m_containerManager(containerManager),
      m_panelManager(panelManager), m_root(std::make_shared<NLayout>(this)) {}

EffectsLayoutMarshall::~EffectsLayoutMarshall() = default;

// LoadText adds to whatever the node maps hold, so a new attempt after a failed one has to start
// here. Otherwise panels left from the failed attempt would be validated along with the new ones
// and could, for example, count as a second active panel.
void EffectsLayoutMarshall::Reset() {
    m_root = std::make_shared<NLayout>(this);
    m_version = 0;
    m_floating.clear();
    m_containers.clear();
    m_panels.clear();
}

void EffectsLayoutMarshall::SetTimelineMetadata(int kind, const kcore::KtID& id) {
    const std::shared_ptr<project::Project> project = m_document ? m_document->GetProject() : nullptr;
    if (!project)
        return;
    project->Metadata().SetIntegerValue(project->ID(), kTimelineKind, kind);
    project->Metadata().SetKtIDValue(project->ID(), kTimelineId, id);
    // The panel type follows from the kind, so the three values stay in step: kSequenceKind stores
    // 16, any other kind 64. Code that changes the timeline should come through here rather than
    // set one value alone.
    project->Metadata().SetIntegerValue(project->ID(), kActivePanelType, kind == kSequenceKind ? 16 : 64);
}

void EffectsLayoutMarshall::LoadText(const QString& text, const OpenCompositeShotsRecord& record,
                                     bool flags) {
    // The order matters. Shots from the record need the layout's panels as anchors, so the text is
    // read first; the record may name shots the project no longer has, so unknown ones are dropped
    // after they were added; and Validate comes last to judge the result of all three.
    ReadScreen(text);
    ApplyOpenCompositeShots(record, flags, flags);
    DropUnknownCompositions();
    Validate();
}

void EffectsLayoutMarshall::LoadBuiltIn() {
    Reset();
    SetTimelineMetadata(kSequenceKind, kcore::KtID());
    // The last resort, called outside any try block: if this layout fails too, the exception goes
    // to the caller of Load or LoadWorkspace.
    LoadText(BuiltInLayoutText(), OpenCompositeShotsRecord(), true);
}

void EffectsLayoutMarshall::Load() {
    const std::shared_ptr<project::Project> project = m_document ? m_document->GetProject() : nullptr;
    if (common::GetSerializeScreenLayout()) {
        if (project) {
            auto& metadata = project->Metadata();
            metadata.GetOrSetKtIDValue(project->ID(), kTimelineId, kcore::KtID());
            metadata.GetOrSetIntegerValue(project->ID(), kTimelineKind, kSequenceKind);
            metadata.GetOrSetIntegerValue(project->ID(), kActivePanelType, 16);
        }
    } else {
        // With the setting off, the stored timeline is replaced by the sequence before anything is
        // read. ApplyOpenCompositeShots may still choose a composition afterwards if the record
        // names one.
        SetTimelineMetadata(kSequenceKind, kcore::KtID());
    }
    try {
        // The record is read inside the same try block as the layout, so a broken record also
        // gives up a layout that is itself readable.
        const OpenCompositeShotsRecord record = ReadOpenCompositeShots(m_model->OpenCompositeShotsXml());
        // Without a stored screen text, the load finishes by bringing the viewer to the front and
        // making the media panel active.
        const bool flags = m_model->EffectsScreenText().isEmpty();
        LoadText(m_model->EffectsLayoutXml(), record, flags);
        return;
    } catch (const std::exception&) {
    }
    try {
        // The failed attempt may have left nodes behind and moved the timeline to a composition.
        // Both are undone, and the empty record means that no open shots are restored on this
        // path.
        Reset();
        SetTimelineMetadata(kSequenceKind, kcore::KtID());
        LoadText(WindowSystemModel::DefaultLayoutXml(), OpenCompositeShotsRecord(), true);
        return;
    } catch (const std::exception&) {
    }
    LoadBuiltIn();
}

void EffectsLayoutMarshall::LoadWorkspace(const OpenCompositeShotsRecord& record,
                                          const common::WorkspaceInfo& workspace) {
    QString text = QString::fromStdWString(workspace.layout);
    const bool flags = text.isEmpty();
    // A workspace without a layout is no error: the default layout is used and the open shots of
    // the record are still added to it.
    if (flags)
        text = WindowSystemModel::DefaultLayoutXml();
    try {
        LoadText(text, record, flags);
        return;
    } catch (const std::exception&) {
    }
    try {
        // The timeline metadata is not set here as it is in Load. With an empty record,
        // ApplyOpenCompositeShots itself goes back to the sequence when the stored timeline is a
        // composition that has no panel in the layout.
        Reset();
        LoadText(WindowSystemModel::DefaultLayoutXml(), OpenCompositeShotsRecord(), true);
        return;
    } catch (const std::exception&) {
    }
    LoadBuiltIn();
}

void EffectsLayoutMarshall::ReadScreen(const QString& text) {
    // The groups are read by recursion, one level for each.
    if (!project::xml::NestingAcceptable(text))
        Fail(QStringLiteral("Failed to load Effects Screen"));
    QXmlStreamReader reader(text);
    while (!reader.atEnd() && !reader.hasError()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("Screen")) {
            // The version decides which panels ApplyOpenCompositeShots adds to older layouts. It
            // stays at the 0 set by Reset when the text has no Screen element.
            m_version = int(common::ReadVersionAttribute(reader, kLayoutVersion));
        } else if (reader.name() == QLatin1String("ScreenLayout")) {
            m_root->orientation = ReadOrientation(reader);
            m_root->spacing = ReadInt(reader, "Spacing");
            // The outermost layout has fixed margins of 5 on all sides, while each nested
            // ContainerLayout reads its own.
            m_root->marginLeft = m_root->marginTop = m_root->marginRight = m_root->marginBottom = 5;
            ReadLayoutChildren(reader, m_root, QStringLiteral("ScreenLayout"), 0);
        } else if (reader.name() == QLatin1String("FloatingWindow")) {
            const bool hasFocus = common::ReadBoolAttribute(reader, QStringLiteral("HasFocus"));
            const QByteArray geometry = common::ReadUtf8Attribute(reader, QStringLiteral("Geometry"));
            auto node = std::make_shared<NFloatingContainer>(this, hasFocus, geometry);
            node->Read(reader);
            // Entered in both maps: m_floating lets Validate and Build reach the window, and
            // m_containers lets its panels find it as their owner.
            m_floating[node->Id()] = node;
            m_containers[node->Id()] = node;
        }
    }
    // This catches broken XML only. A well-formed text without the needed panels passes here and
    // is refused by Validate.
    if (reader.hasError())
        Fail(QStringLiteral("Failed to load Effects Screen"));
}

void EffectsLayoutMarshall::ReadLayoutChildren(QXmlStreamReader& reader, const NLayoutPtr& layout,
                                               const QString& endElement, int level) {
    while (!reader.atEnd() && !reader.hasError()) {
        reader.readNext();
        if (reader.isEndElement() && reader.name() == endElement)
            return;
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("Container")) {
            // The attributes are read before node->Read, which moves the reader past the
            // container's end tag. Because of that, this loop never meets the container's panels
            // itself.
            const bool hasFocus = common::ReadBoolAttribute(reader, QStringLiteral("HasFocus"));
            const double stretch = ReadStretch(reader);
            auto node = std::make_shared<NContainer>(this, hasFocus, stretch);
            node->Read(reader);
            layout->children.push_back(node);
            m_containers[node->Id()] = node;
        } else if (reader.name() == QLatin1String("ContainerGroup")) {
            // Groups nested deeper than a project file holds would leave the next save unreadable.
            if (level >= common::kMaxContainerGroupLevel)
                Fail(QStringLiteral("Failed to load layout"));
            // A group directly under ScreenLayout, which is read at level 0, gets level 1. A group
            // at level kMaxContainerGroupLevel is therefore still accepted, and one inside it is
            // refused.
            auto node = std::make_shared<NContainerGroup>(this, ReadStretch(reader), level + 1);
            node->Read(reader);
            layout->children.push_back(node);
        }
    }
    Fail(QStringLiteral("Failed to load layout"));
}

void EffectsLayoutMarshall::ReadPanels(QXmlStreamReader& reader, NAbstractContainer& node,
                                       const QString& endElement, const QString& failure) {
    while (!reader.atEnd() && !reader.hasError()) {
        reader.readNext();
        if (reader.isEndElement() && reader.name() == endElement)
            return;
        if (!reader.isStartElement() || reader.name() != QLatin1String("Panel"))
            continue;
        auto panel = std::make_shared<NPanel>();
        const unsigned type = common::ReadUIntAttribute(reader, QStringLiteral("Type"));
        // Values from 2147483648 up become negative as int and fail the same test as 0 or a mix of
        // bits.
        if (!IsPanelTypeBit(int(type)))
            throw ScreenXmlException(reader.lineNumber(), QStringLiteral("Invalid attribute value"),
                                     QStringLiteral("Type"));
        panel->Type = int(type);
        panel->IsCurrentPanel = common::ReadBoolAttribute(reader, QStringLiteral("IsCurrentPanel"));
        panel->IsActive = common::ReadBoolAttribute(reader, QStringLiteral("IsActive"));
        // Other types keep the default identifier, which FindPanelNode does not compare for them.
        if (panel->Type == common::PanelTypeCompositionTimeline)
            panel->CompositionId = common::ReadIDAttribute(reader, QStringLiteral("CompositionId"), false);
        // AddPanel sets the owner and the next line makes the panel findable. A panel with just
        // one of the two would be built but not found, or found but never built.
        node.AddPanel(panel);
        m_panels[panel->id] = panel;
    }
    Fail(failure);
}

OpenCompositeShotsRecord EffectsLayoutMarshall::ReadOpenCompositeShots(const QString& text) {
    OpenCompositeShotsRecord record;
    // No text simply means that no shots were open; the record then has an empty list, a case
    // ApplyOpenCompositeShots handles on its own.
    if (text.isEmpty())
        return record;
    if (!project::xml::NestingAcceptable(text))
        Fail(QStringLiteral("Failed to load open composite shot list"));
    QXmlStreamReader reader(text);
    while (!reader.atEnd() && !reader.hasError()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("OpenCompositeShots")) {
            common::ReadVersionAttribute(reader, 0);
            const unsigned kind = common::ReadUIntAttribute(reader, QStringLiteral("TimelineType"));
            if (kind != unsigned(kSequenceKind) && kind != unsigned(kCompositionKind))
                throw ScreenXmlException(reader.lineNumber(), QStringLiteral("Invalid attribute value"),
                                         QStringLiteral("TimelineType"));
            record.TimelineType = int(kind);
            record.TimelineId = common::ReadIDAttribute(reader, QStringLiteral("TimelineId"), true);
        } else if (reader.name() == QLatin1String("CompositeShot")) {
            // The name is not kept; from here on a shot is known by its identifier alone.
            common::ReadStringAttribute(reader, QStringLiteral("Name"));
            record.compositions.append(
                common::ReadIDAttribute(reader, QStringLiteral("CompositionId"), false));
        }
    }
    if (reader.hasError())
        Fail(QStringLiteral("Failed to load open composite shot list"));
    return record;
}

// Finds a panel by type, and for composition timelines by composition as well, since there may be
// one for each open shot. The result is null when nothing matches; when several match, the last in
// the order of m_panels is returned.
kcore::KtID EffectsLayoutMarshall::FindPanelNode(int type, const kcore::KtID& compositionId) const {
    kcore::KtID found;
    for (const auto& [id, panel] : m_panels) {
        if (panel->Type != type)
            continue;
        if (type == common::PanelTypeCompositionTimeline && panel->CompositionId != compositionId)
            continue;
        found = id;
    }
    return found;
}

void EffectsLayoutMarshall::AddPanelBeside(const NPanelPtr& panel, int anchorType) {
    const kcore::KtID anchor = FindPanelNode(anchorType, kcore::KtID());
    // Without the anchor panel there is no container to join, so the new panel is dropped without
    // an error. If its type is one that Validate requires, the load fails there.
    if (anchor.IsNull())
        return;
    const auto owner = m_containers.find(m_panels.at(anchor)->owner);
    if (owner == m_containers.end())
        return;
    owner->second->AddPanel(panel);
    m_panels[panel->id] = panel;
}

// Brings a panel to the front of its container, and with mode 2 also makes it the active one of
// the whole screen. When the layout has no such panel nothing changes, so the panel that was
// active before stays so.
void EffectsLayoutMarshall::SetPanelState(int mode, int type, const kcore::KtID& compositionId) {
    const kcore::KtID nodeId = FindPanelNode(type, compositionId);
    if (nodeId.IsNull())
        return;
    const NPanelPtr& node = m_panels.at(nodeId);
    // The flag is cleared on all other panels in the same pass, in every container, because
    // Validate refuses two active panels. Being current, in contrast, is settled within one
    // container.
    if (mode == 2)
        for (const auto& [id, panel] : m_panels)
            panel->IsActive = id == nodeId;
    if (const auto owner = m_containers.find(node->owner); owner != m_containers.end())
        owner->second->SetCurrentPanel(nodeId);
}

void EffectsLayoutMarshall::ApplyOpenCompositeShots(const OpenCompositeShotsRecord& record,
                                                    bool makeMediaActive, bool makeViewerCurrent) {
    const std::shared_ptr<project::Project> project = m_document ? m_document->GetProject() : nullptr;
    if (record.compositions.isEmpty()) {
        // With no open shots listed, a composition can stay the timeline only if the layout itself
        // holds its panel. Otherwise the metadata would name a timeline that the screen does not
        // show.
        if (project && project->Metadata().IntegerValue(project->ID(), kTimelineKind) == kCompositionKind &&
            FindPanelNode(common::PanelTypeCompositionTimeline,
                          project->Metadata().KtIDValue(project->ID(), kTimelineId))
                .IsNull())
            SetTimelineMetadata(kSequenceKind, kcore::KtID());
    } else if (record.compositions.contains(record.TimelineId)) {
        // The record's timeline is taken only if it is among the listed shots. With shots A and B,
        // TimelineId B is stored, while TimelineId C leads to the sequence in the branch below.
        SetTimelineMetadata(record.TimelineType, record.TimelineId);
    } else {
        SetTimelineMetadata(kSequenceKind, kcore::KtID());
    }
    const auto addBeside = [this](int type, int anchor, const kcore::KtID& composition = kcore::KtID()) {
        auto panel = std::make_shared<NPanel>();
        panel->Type = type;
        panel->CompositionId = composition;
        AddPanelBeside(panel, anchor);
    };
    if (m_version == 0) {
        if (FindPanelNode(common::PanelTypeFeatureTracking, {}).IsNull())
            addBeside(common::PanelTypeFeatureTracking, common::PanelTypeMedia);
        else if (FindPanelNode(common::PanelTypeLifeTime, {}).IsNull())
            addBeside(common::PanelTypeLifeTime, common::PanelTypeMedia);
    }
    // Layouts of version 0 and 1 may come without a layer panel; it then joins the container of
    // the viewer.
    if (m_version <= 1 && FindPanelNode(common::PanelTypeLayer, {}).IsNull())
        addBeside(common::PanelTypeLayer, common::PanelTypeViewer);
    for (const kcore::KtID& composition : record.compositions) {
        // Shots are appended in the order of the record, behind the panels already in the sequence
        // timeline's container. One that the project does not know is added too and removed again
        // by DropUnknownCompositions.
        addBeside(common::PanelTypeCompositionTimeline, common::PanelTypeSequenceTimeline, composition);
        if (composition == record.TimelineId)
            SetPanelState(2, common::PanelTypeCompositionTimeline, composition);
    }
    // These two steps come after the shots and so win over them. With shots A and B, timeline B
    // and both flags set, B is first active and current; the media panel then takes the active
    // state, but B stays at the front of its container unless the viewer or the media panel shares
    // it.
    if (makeViewerCurrent)
        SetPanelState(1, common::PanelTypeViewer, {});
    if (makeMediaActive)
        SetPanelState(2, common::PanelTypeMedia, {});
}

void EffectsLayoutMarshall::DropUnknownCompositions() {
    const std::shared_ptr<project::Project> project = m_document ? m_document->GetProject() : nullptr;
    // The panels are collected first because erasing from m_panels inside the loop over it would
    // break the iteration. The list also keeps them alive while they are removed below. Without a
    // project, all composition timelines end up in it.
    std::vector<NPanelPtr> unknown;
    for (const auto& [id, panel] : m_panels) {
        if (panel->Type != common::PanelTypeCompositionTimeline)
            continue;
        // Asked of the project, not of the media model: the model learns the shots only when the
        // media panel is made, which is after loading.
        const project::AssetPtr asset = project ? project->Assets().GetByID(panel->CompositionId) : nullptr;
        if (!asset || asset->Type() != project::AssetType::CompositionAsset)
            unknown.push_back(panel);
    }
    for (const NPanelPtr& panel : unknown) {
        const auto owner = m_containers.find(panel->owner);
        if (owner == m_containers.end()) {
            m_panels.erase(panel->id);
            continue;
        }
        owner->second->RemovePanel(panel->id);
        // RemovePanel has already done this for a docked container but not for a floating one;
        // erasing an identifier that is gone has no effect.
        m_panels.erase(panel->id);
        // The container keeps a front tab and the screen an active panel where the dropped one was.
        auto* node = static_cast<NContainer*>(owner->second.get());
        if (panel->IsCurrentPanel && !node->panels.empty())
            node->SetCurrentPanel(node->panels.front()->id);
        if (panel->IsActive) {
            // The sequence timeline takes over, and the metadata follows so that it does not name
            // the dropped shot. If the layout has no sequence timeline, no panel is active and
            // Validate refuses the layout.
            SetPanelState(2, common::PanelTypeSequenceTimeline, {});
            SetTimelineMetadata(kSequenceKind, kcore::KtID());
        }
    }
}

void EffectsLayoutMarshall::Validate() {
    // Each type found is struck from this list, and what is left at the end was missing from the
    // layout. Several panels of one type are fine, since erasing a value that is no longer there
    // does nothing.
    std::vector<int> required{16, 128, 512, 32, 1};
    bool active = false;
    for (const auto& [id, panel] : m_panels) {
        if (panel->IsActive) {
            if (active)
                Fail(QStringLiteral("Two panels are active"));
            active = true;
        }
        std::erase(required, panel->Type);
        if (!IsBuildablePanelType(panel->Type))
            Fail(QStringLiteral("Failed to load panel"));
    }
    if (!active)
        Fail(QStringLiteral("No active panel found"));
    if (!required.empty())
        Fail(QStringLiteral("Concrete panel type not found"));
    // Floating windows are not part of m_root, so the check of the layout tree below does not
    // reach them.
    for (const auto& [id, floating] : m_floating)
        if (!floating->IsValid())
            Fail(QStringLiteral("Floating container doesn't have a current panel"));
    // Besides checking, this call removes empty groups, so Build gets a tree without them.
    if (!m_root->Validate())
        Fail(QStringLiteral("Failed to validate Effects Screen"));
}

void EffectsLayoutMarshall::BuildPanels(Container* container, const std::vector<NPanelPtr>& panels) {
    for (const NPanelPtr& node : panels) {
        AbstractPanel* panel = nullptr;
        // There can be several composition timelines, so they are asked for by composition; for
        // the other kinds the type is enough.
        if (node->Type == common::PanelTypeCompositionTimeline)
            panel = m_panelManager->CompositionPanel(node->CompositionId);
        else
            panel = m_panelManager->Panel(common::PanelType(node->Type));
        // This failure comes while widgets are being made, after the fallbacks of Load have ended,
        // so it reaches the caller of Build.
        if (panel == nullptr)
            Fail(QStringLiteral("Failed to load panel"));
        // The active state comes from IsActive and the front tab from IsCurrentPanel: a panel may
        // be in front in its container without being the active one. Both are set before the
        // container receives the panel.
        panel->SetActivePanel(node->IsActive);
        panel->ActivateShortcuts(node->IsActive);
        panel->SetActive(node->IsActive, nullptr);
        panel->SetActivationRequested(false);
        panel->SetCurrent(node->IsCurrentPanel);
        panel->StoreActiveState(node->IsCurrentPanel);
        panel->SetInFloatingWindow(node->undocked);
        container->AddPanel(-1, panel);
    }
}

void EffectsLayoutMarshall::Build(EffectsScreen* screen) {
    m_screen = screen;
    screen->SetLayoutProperties(
        QMargins(m_root->marginLeft, m_root->marginTop, m_root->marginRight, m_root->marginBottom),
        m_root->orientation, m_root->spacing);
    // The result is not needed here. The media model learns the shots when this panel is made, so
    // it has to exist before BuildPanels asks for a composition timeline.
    m_panelManager->Panel(common::PanelTypeMedia);
    for (const NAbstractContainerPtr& child : m_root->children)
        child->Build(screen);
    for (const auto& [id, floating] : m_floating)
        floating->Build(screen);
}

// ---- Storage form ------------------------------------------------------------------------------

namespace {

bool IsValidTypeText(const QString& text) {
    bool ok = false;
    // Decimal text only: "16" passes, while "24", "0x10" and a missing attribute, which reads as
    // empty text, do not.
    const int type = text.toInt(&ok, 10);
    return ok && IsPanelTypeBit(type);
}

// Every Container under ScreenLayout or a ContainerLayout at any depth, and every FloatingWindow
// directly under Screen.
void VisitPanelHolders(QDomElement screen, const std::function<void(QDomElement)>& visit) {
    // A std::function, so that the lambda can call itself for nested groups. The visitor may
    // change what is inside a holder but must not take the holder out of the document, because its
    // next sibling is asked for afterwards.
    std::function<void(QDomElement)> walkLayout = [&](QDomElement layout) {
        for (QDomElement child = layout.firstChildElement(); !child.isNull();
             child = child.nextSiblingElement()) {
            if (child.tagName() == QLatin1String("Container"))
                visit(child);
            else if (child.tagName() == QLatin1String("ContainerGroup"))
                for (QDomElement inner = child.firstChildElement(QStringLiteral("ContainerLayout"));
                     !inner.isNull(); inner = inner.nextSiblingElement(QStringLiteral("ContainerLayout")))
                    walkLayout(inner);
        }
    };
    for (QDomElement child = screen.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (child.tagName() == QLatin1String("ScreenLayout"))
            walkLayout(child);
        else if (child.tagName() == QLatin1String("FloatingWindow"))
            visit(child);
    }
}

void RemoveChildElementsIf(QDomElement parent, const std::function<bool(const QDomElement&)>& drop) {
    QDomElement child = parent.firstChildElement();
    while (!child.isNull()) {
        // The next sibling is fetched before the removal, since a removed element no longer has
        // one.
        QDomElement next = child.nextSiblingElement();
        if (drop(child))
            parent.removeChild(child);
        child = next;
    }
}

// Removes empty containers and groups without a non-empty container anywhere below; true when the
// layout keeps a non-empty container.
bool PruneLayout(QDomElement layout) {
    bool keepsAny = false;
    QDomElement child = layout.firstChildElement();
    while (!child.isNull()) {
        QDomElement next = child.nextSiblingElement();
        if (child.tagName() == QLatin1String("Container")) {
            // Containers must already be rid of the panels that are not to be stored, or one
            // holding nothing else would be kept. StripLayoutForStorage therefore removes panels
            // first.
            if (!child.hasChildNodes())
                layout.removeChild(child);
            else
                keepsAny = true;
        } else if (child.tagName() == QLatin1String("ContainerGroup")) {
            // In the loop below PruneLayout stands on the left of ||, so it runs for each inner
            // layout even after one was found to keep something. With a panel in the first layout
            // and an empty container in the second, the group stays and the empty container still
            // goes.
            bool groupKeeps = false;
            for (QDomElement inner = child.firstChildElement(QStringLiteral("ContainerLayout"));
                 !inner.isNull(); inner = inner.nextSiblingElement(QStringLiteral("ContainerLayout")))
                groupKeeps = PruneLayout(inner) || groupKeeps;
            if (!groupKeeps)
                layout.removeChild(child);
            else
                keepsAny = true;
        }
        child = next;
    }
    return keepsAny;
}

} // namespace

QString StripLayoutForStorage(const QString& layoutXml) {
    QDomDocument document;
    // Text that cannot be parsed is handed back unchanged, so the error shows when the layout is
    // loaded and not here.
    if (!project::xml::ParseDocument(document, layoutXml))
        return layoutXml;
    QDomElement screen = document.documentElement();
    VisitPanelHolders(screen, [](QDomElement holder) {
        RemoveChildElementsIf(holder, [](const QDomElement& panel) {
            const QString type = panel.attribute(QStringLiteral("Type"));
            // A composition timeline left in the stored layout would come back a second time next
            // to the one ApplyOpenCompositeShots adds from the record.
            return !IsValidTypeText(type) || type.toInt() == common::PanelTypeCompositionTimeline;
        });
    });
    for (QDomElement layout = screen.firstChildElement(QStringLiteral("ScreenLayout")); !layout.isNull();
         layout = layout.nextSiblingElement(QStringLiteral("ScreenLayout")))
        PruneLayout(layout);
    // PruneLayout works below ScreenLayout only, so floating windows left without panels are
    // removed separately.
    RemoveChildElementsIf(screen, [](const QDomElement& child) {
        return child.tagName() == QLatin1String("FloatingWindow") && !child.hasChildNodes();
    });
    return document.toString(1);
}

QString MarkSequencePanelActive(const QString& layoutXml) {
    QDomDocument document;
    if (!project::xml::ParseDocument(document, layoutXml))
        return layoutXml;
    // Makes the sequence timeline the active panel of the screen. A layout that has none comes out
    // with no active panel at all.
    VisitPanelHolders(document.documentElement(), [](QDomElement holder) {
        RemoveChildElementsIf(holder, [](const QDomElement& panel) {
            return !IsValidTypeText(panel.attribute(QStringLiteral("Type")));
        });
        // Two passes are needed, because whether the holder has a sequence timeline is known only
        // after all its panels were seen. A holder with media in front and the sequence behind it
        // changes to the sequence in front; a holder without a sequence keeps its current panel
        // and loses just the active flags.
        bool holdsSequence = false;
        for (QDomElement panel = holder.firstChildElement(); !panel.isNull();
             panel = panel.nextSiblingElement()) {
            // Panels with an unreadable type are already gone, so toInt needs no check here.
            const bool sequence =
                panel.attribute(QStringLiteral("Type")).toInt() == common::PanelTypeSequenceTimeline;
            panel.setAttribute(QStringLiteral("IsActive"),
                               sequence ? QStringLiteral("1") : QStringLiteral("0"));
            holdsSequence = holdsSequence || sequence;
        }
        if (holdsSequence)
            for (QDomElement panel = holder.firstChildElement(); !panel.isNull();
                 panel = panel.nextSiblingElement())
                panel.setAttribute(QStringLiteral("IsCurrentPanel"),
                                   panel.attribute(QStringLiteral("Type")).toInt() ==
                                           common::PanelTypeSequenceTimeline
                                       ? QStringLiteral("1")
                                       : QStringLiteral("0"));
    });
    return document.toString(1);
}

} // namespace oxel::ui
