/*
 * Saves a panel's state as a ViewerState element and loads it again. The element holds the current
 * layout, then one element per layout with its splitters and positions, then the views in list
 * order. Loading goes through them in that same order, so a position may name a view whose record
 * does not exist yet; an unlisted record stands in until the matching State element overwrites it.
 * Both directions share the element and position names built by the small helpers, and missing
 * plain attributes read as zero.
 */
#include "viewer/PanelRenderStateImpl.h"

#include <project/XmlHelpers.h>

#include <QDomDocument>
#include <QDomElement>

#include <vector>

namespace oxel::project {

namespace {

// The element version this code writes and the highest it reads.
constexpr unsigned kHighestVersion = 0;

const QString kViewerState = QStringLiteral("ViewerState");
const QString kZero = QStringLiteral("0");
const QString kZeroReal = QStringLiteral("0.0");

// Layout 2 becomes "Layout2". Reader and writer both take the name from here, so changing it makes
// the reader pass over the layouts of files already saved.
QString LayoutElementName(int layout) {
    return QStringLiteral("Layout%1").arg(layout);
}
QString PositionAttributeName(int position) {
    return QStringLiteral("Pos%1").arg(position);
}
QString IDText(const kcore::KtID& id) {
    return QString::fromStdString(id.ToStdString());
}
QString BoolText(bool value) {
    return value ? QStringLiteral("1") : kZero;
}

// QDomElement is a handle to a shared node, so attributes set on the returned element end up in
// the document although it is already appended.
QDomElement AppendElement(QDomDocument& doc, QDomNode& parent, const QString& name) {
    QDomElement element = doc.createElement(name);
    parent.appendChild(element);
    return element;
}

// N can be at most 3, the number of axis names.
template <int N>
void AppendPointElement(QDomDocument& doc, QDomNode& parent, const QString& name,
                        const kcore::KtPoint<N, float>& point) {
    static const char* const axes[] = {"X", "Y", "Z"};
    QDomElement element = AppendElement(doc, parent, name);
    for (int i = 0; i < N; ++i)
        element.setAttribute(QString::fromLatin1(axes[i]), xml::FormatFloat(point[i]));
}

template <int N> kcore::KtPoint<N, float> ReadPointElement(const QDomElement& parent, const QString& name) {
    static const char* const axes[] = {"X", "Y", "Z"};
    const QDomElement element = xml::RequiredChild(parent, name);
    // All axes are checked before the first is parsed. With N = 2, as for the texture position, a
    // Z attribute is not looked at.
    for (int i = 0; i < N; ++i)
        xml::CheckAttribute(element, QString::fromLatin1(axes[i]));
    kcore::KtPoint<N, float> point;
    for (int i = 0; i < N; ++i)
        point[i] = xml::ParseFloat(element.attribute(QString::fromLatin1(axes[i]), kZero));
    return point;
}

// A missing attribute is parsed as "0", so an absent flag reads as false.
int IntAttribute(const QDomElement& element, const char* name) {
    return xml::ParseInt(element.attribute(QString::fromLatin1(name), kZero));
}
bool FlagAttribute(const QDomElement& element, const char* name) {
    // The writer puts 0 or 1, but another non-zero number also reads as true.
    return IntAttribute(element, name) != 0;
}
double DoubleAttribute(const QDomElement& element, const char* name) {
    return xml::ParseDouble(element.attribute(QString::fromLatin1(name), kZeroReal));
}
} // namespace

// Delegating first gives Deserialize an impl_ to copy from. As the object counts as constructed
// from then on, its destructor runs if reading throws.
PanelRenderState::PanelRenderState(void* element) : PanelRenderState() {
    Deserialize(element);
}

void PanelRenderState::Serialize(void* docPointer, void* parentPointer) const {
    // The casts check nothing: the caller must pass pointers made from exactly QDomDocument* and
    // QDomNode*. A QDomElement* has to be converted to QDomNode* before it becomes void*.
    QDomDocument& doc = *static_cast<QDomDocument*>(docPointer);
    QDomNode& parent = *static_cast<QDomNode*>(parentPointer);
    const Impl& impl = *impl_;

    QDomElement root = AppendElement(doc, parent, kViewerState);
    xml::WriteVersion(root, kHighestVersion);
    xml::AppendIntElement(doc, root, QStringLiteral("CurrentLayout"), impl.currentLayout);

    for (int layout = 0; layout < Impl::kLayoutCount; ++layout) {
        // Written for all layouts, even one with neither splitters nor positions, which then has
        // no attributes.
        QDomElement element = AppendElement(doc, root, LayoutElementName(layout));
        if (Impl::HasSplitters(layout)) {
            for (int splitter = 0; splitter < Impl::kSplitterCount; ++splitter)
                element.setAttribute(QStringLiteral("Sp%1").arg(splitter),
                                     xml::FormatDouble(impl.splitterPositions[layout][splitter]));
        }
        const auto table = impl.positionTables.find(layout);
        if (table == impl.positionTables.end())
            continue;
        // Counts up to what the layout can hold and leaves out positions without an entry; the
        // reader takes a missing attribute as nothing placed.
        for (int position = 0; position < Impl::PositionCount(layout); ++position) {
            const auto entry = table->second.find(position);
            if (entry != table->second.end())
                element.setAttribute(PositionAttributeName(position), IDText(entry->second));
        }
    }

    QDomElement views = AppendElement(doc, root, QStringLiteral("Views"));
    // List order is the one thing that records the order of the views: the reader appends them as
    // it meets them.
    for (const State* record : impl.viewList) {
        QDomElement state = AppendElement(doc, views, QStringLiteral("State"));
        state.setAttribute(QStringLiteral("ID"), IDText(record->id));
        state.setAttribute(QStringLiteral("Active"), BoolText(record->active));
        // Type and layout are stored as the enum's numbers, so renumbering the enum would change
        // the meaning of saved files.
        state.setAttribute(QStringLiteral("Type"), QString::number(record->type));
        state.setAttribute(QStringLiteral("Layout"), QString::number(record->layout));
        state.setAttribute(QStringLiteral("CameraScale"), xml::FormatDouble(record->cameraScale));
        state.setAttribute(QStringLiteral("TextureScale"), xml::FormatDouble(record->textureScale));
        AppendPointElement(doc, state, QStringLiteral("TexturePosition"), record->texturePosition);
        AppendPointElement(doc, state, QStringLiteral("CameraPosition"), record->cameraPosition);
        AppendPointElement(doc, state, QStringLiteral("CameraRotation"), record->cameraRotation);

        const RenderOptions& o = record->options;
        QDomElement options = AppendElement(doc, state, QStringLiteral("Options"));
        // The short names must match those in Deserialize letter for letter, since a name that
        // differs reads as 0 there without complaint. Some are far from their field: Gz is the
        // alignment, WoAx the floor plane.
        options.setAttribute(QStringLiteral("Gz"), QString::number(o.alignment));
        options.setAttribute(QStringLiteral("Ch"), QString::number(o.channels));
        options.setAttribute(QStringLiteral("Qu"), QString::number(o.quality));
        options.setAttribute(QStringLiteral("Li"), BoolText(o.lights));
        options.setAttribute(QStringLiteral("Sh"), BoolText(o.shadows));
        options.setAttribute(QStringLiteral("MB"), BoolText(o.motionBlur));
        options.setAttribute(QStringLiteral("DOF"), BoolText(o.depthOfField));
        options.setAttribute(QStringLiteral("Vol"), BoolText(o.vol));
        options.setAttribute(QStringLiteral("WoAx"), BoolText(o.floorPlane));
        options.setAttribute(QStringLiteral("TrCb"), BoolText(o.trCb));
        xml::AppendColorElement(doc, options, QStringLiteral("BGColor"), o.backgroundColor);
    }
}

void PanelRenderState::Deserialize(void* elementPointer) {
    const QDomElement& element = *static_cast<const QDomElement*>(elementPointer);
    xml::CheckTagName(element, kViewerState);
    xml::ReadVersion(element, kHighestVersion);

    // Filled on a copy and swapped in at the end, so a refused element leaves this state as it was.
    auto read = std::make_unique<Impl>(*impl_);

    const int layoutRead = xml::ParseInt(xml::RequiredChild(element, QStringLiteral("CurrentLayout")).text());
    // Every operation takes the current layout as a table index; a value from a damaged or newer
    // file would point past the tables.
    read->currentLayout = layoutRead >= 0 && layoutRead < Impl::kLayoutCount
                              ? static_cast<LayoutType>(layoutRead)
                              : LayoutFixed;

    // Identifiers named by positions get their records here, listed only once the views are read,
    // so that the list keeps the order of the file's views.
    std::vector<kcore::KtID> placed;
    for (int layout = 0; layout < Impl::kLayoutCount; ++layout) {
        // The copy started from the present state, so a layout without an element keeps the
        // splitters and positions it had before.
        const QDomElement layoutElement = element.firstChildElement(LayoutElementName(layout));
        if (layoutElement.isNull())
            continue;
        if (Impl::HasSplitters(layout)) {
            // Where the layout's element exists, a missing splitter attribute reads as 0.0 and
            // replaces the value held so far.
            for (int splitter = 0; splitter < Impl::kSplitterCount; ++splitter)
                read->splitterPositions[layout][splitter] = xml::ParseDouble(
                    layoutElement.attribute(QStringLiteral("Sp%1").arg(splitter), kZeroReal));
        }
        for (int position = 0; position < Impl::PositionCount(layout); ++position) {
            const QString text = layoutElement.attribute(PositionAttributeName(position));
            if (text.isEmpty())
                continue;
            const kcore::KtID id = xml::ParseID(text, layoutElement, PositionAttributeName(position));
            // Creates a record for an identifier not seen before. The layout set on it here is
            // provisional: a State element with the same identifier replaces the whole record, its
            // layout included.
            read->Place(id, layout, position, false);
            placed.push_back(id);
        }
    }

    const QDomElement views = element.firstChildElement(QStringLiteral("Views"));
    // Qt returns a null element when asked for a child of a null one, so a missing Views element
    // simply means no passes.
    for (QDomElement stateElement = views.firstChildElement(QStringLiteral("State")); !stateElement.isNull();
         stateElement = stateElement.nextSiblingElement(QStringLiteral("State"))) {
        State record;
        record.id =
            xml::ParseID(stateElement.attribute(QStringLiteral("ID")), stateElement, QStringLiteral("ID"));
        record.active = FlagAttribute(stateElement, "Active");
        record.type = static_cast<ViewType>(IntAttribute(stateElement, "Type"));
        record.layout = static_cast<LayoutType>(IntAttribute(stateElement, "Layout"));
        record.cameraScale = DoubleAttribute(stateElement, "CameraScale");
        record.textureScale = DoubleAttribute(stateElement, "TextureScale");
        record.texturePosition = ReadPointElement<2>(stateElement, QStringLiteral("TexturePosition"));
        record.cameraPosition = ReadPointElement<3>(stateElement, QStringLiteral("CameraPosition"));
        record.cameraRotation = ReadPointElement<3>(stateElement, QStringLiteral("CameraRotation"));

        const QDomElement options = stateElement.firstChildElement(QStringLiteral("Options"));
        // A State without Options is passed over as a whole. If a position named its identifier,
        // the record made for that position remains, with default values.
        if (options.isNull())
            continue;
        RenderOptions& o = record.options;
        o.alignment = IntAttribute(options, "Gz");
        o.channels = IntAttribute(options, "Ch");
        o.quality = IntAttribute(options, "Qu");
        o.lights = FlagAttribute(options, "Li");
        o.shadows = FlagAttribute(options, "Sh");
        o.motionBlur = FlagAttribute(options, "MB");
        o.depthOfField = FlagAttribute(options, "DOF");
        o.vol = FlagAttribute(options, "Vol");
        o.floorPlane = FlagAttribute(options, "WoAx");
        o.trCb = FlagAttribute(options, "TrCb");
        xml::ReadColorElement(options, QStringLiteral("BGColor"), o.backgroundColor);

        // If Pos0 names A and Pos1 names B but the State elements come as B, A, two new views are
        // listed as B, A. A view that was already listed keeps its old place and takes the new
        // values.
        read->Add(record);
    }

    // Lists the identifiers that a position named but no State element described. The test also
    // covers one named by two positions, which appears twice in placed.
    for (const kcore::KtID& id : placed) {
        State* record = read->Find(id);
        if (record && !read->IsListed(record))
            read->viewList.Append(record);
    }

    // The swap cannot fail. The old records are destroyed on return, so State pointers and
    // references obtained before this call must not be used after it.
    impl_.swap(read);
}

} // namespace oxel::project
