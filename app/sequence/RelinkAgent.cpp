/*
 * Collects reports of copies and pieces in keyed tables while an edit runs, and pushes link
 * commands to the command processor only in Finish. Both halves of a future pair are stored under
 * one key, so pairing is a lookup of the same key in two tables. For pieces that key is the visual
 * clip's identifier, and the start frames then decide which piece goes with which. AddCopy has to
 * precede the matching AddLinkedCopy, which finds its key through what AddCopy stored.
 */
#include <sequence/RelinkAgent.h>

#include <sequence/LinkCommands.h>
#include <sequence/SequenceTools.h>

#include <model/CommandProcessor.h>

#include <QDebug>
#include <QList>

#include <exception>
#include <unordered_map>

namespace oxel::ui::sequence {

using kcore::KtID;
using project::SequenceObjectPtr;

// The tables keep their keys in the order of the reports as well, so that the links are made in
// the same order in every run.
template <typename Value> struct OrderedTable {
    QList<KtID> keys;
    std::unordered_map<KtID, Value> values;
    // Setting a known key again replaces its value but keeps its first place in the order.
    void Set(const KtID& key, const Value& value) {
        if (values.count(key) == 0)
            keys.append(key);
        values[key] = value;
    }
    bool Contains(const KtID& key) const { return values.count(key) != 0; }
    // An unknown key gives a default value, a null pointer or an empty list, which AddPiece relies
    // on to start a new list.
    Value At(const KtID& key) const {
        const auto it = values.find(key);
        return it != values.end() ? it->second : Value();
    }
};

struct RelinkAgent::Private {
    SequenceModelPtr model;
    OrderedTable<SequenceObjectPtr> copies;
    OrderedTable<SequenceObjectPtr> linkedCopies;
    OrderedTable<QList<SequenceObjectPtr>> visualPieces;
    OrderedTable<QList<SequenceObjectPtr>> audioPieces;
    // Maps each reported piece to the clip the edit first cut, so a piece of a piece is still
    // filed under that clip.
    std::unordered_map<KtID, SequenceObjectPtr> pieceSources;
    // From a partner's identifier to the copied clip's, filled by AddCopy and read by
    // AddLinkedCopy.
    std::unordered_map<KtID, KtID> partners;
    bool finished = false;
    // Compared in the destructor; a count rather than a yes or no, so an agent created while
    // another exception is already unwinding still finishes.
    int exceptionsAtStart = std::uncaught_exceptions();
};

RelinkAgent::RelinkAgent(const SequenceModelPtr& model) : m_d(std::make_unique<Private>()) {
    m_d->model = model;
}

RelinkAgent::~RelinkAgent() {
    if (m_d->finished || std::uncaught_exceptions() > m_d->exceptionsAtStart)
        return;
    try {
        Finish();
    } catch (const std::exception& e) {
        qWarning() << "relinking the copied clips failed:" << e.what();
    } catch (...) {
        qWarning() << "relinking the copied clips failed";
    }
}

void RelinkAgent::SetCopy(const KtID& copied, const SequenceObjectPtr& copy) {
    m_d->copies.Set(copied, copy);
}

void RelinkAgent::SetLinkedCopy(const KtID& copied, const SequenceObjectPtr& copy) {
    m_d->linkedCopies.Set(copied, copy);
}

void RelinkAgent::AddCopy(const SequenceObjectPtr& copied, const SequenceObjectPtr& copy) {
    if (copied->LinkedObjectID().IsNull())
        return;
    m_d->copies.Set(copied->ID(), copy);
    m_d->partners[copied->LinkedObjectID()] = copied->ID();
}

void RelinkAgent::AddLinkedCopy(const SequenceObjectPtr& copied, const SequenceObjectPtr& copy) {
    const auto it = m_d->partners.find(copied->ID());
    if (it != m_d->partners.end())
        m_d->linkedCopies.Set(it->second, copy);
}

void RelinkAgent::AddPiece(const SequenceObjectPtr& object, const SequenceObjectPtr& piece) {
    const auto known = m_d->pieceSources.find(object->ID());
    const SequenceObjectPtr source = known != m_d->pieceSources.end() ? known->second : object;
    if (source->LinkedObjectID().IsNull() || !piece)
        return;
    const auto append = [](OrderedTable<QList<SequenceObjectPtr>>& table, const KtID& key,
                           const SequenceObjectPtr& p) {
        QList<SequenceObjectPtr> list = table.At(key);
        list.append(p);
        table.Set(key, list);
    };
    // An audio clip's link names its visual partner, so both sides land under the visual's
    // identifier.
    if (source->Type() == project::ObjectType_Visual)
        append(m_d->visualPieces, source->ID(), piece);
    else if (source->Type() == project::ObjectType_Audio)
        append(m_d->audioPieces, source->LinkedObjectID(), piece);
    m_d->pieceSources[piece->ID()] = source;
}

void RelinkAgent::Finish() {
    if (m_d->finished)
        return;
    // Set before the linking, so that if a command throws, the destructor doesn't run the links a
    // second time.
    m_d->finished = true;
    RelinkCopies();
    RelinkPieces();
}

bool RelinkAgent::IsFinished() const {
    return m_d->finished;
}

namespace {

bool OnTrack(const SequenceObjectPtr& clip) {
    return clip && !clip->ParentTrackID().IsNull();
}

} // namespace

void RelinkAgent::RelinkCopies() {
    common::CommandProcessor& processor = common::CommandProcessor::Instance();
    for (const KtID& key : m_d->copies.keys) {
        if (!m_d->linkedCopies.Contains(key))
            continue;
        const SequenceObjectPtr a = m_d->copies.At(key);
        const SequenceObjectPtr b = m_d->linkedCopies.At(key);
        if (OnTrack(a) && OnTrack(b))
            processor.Push(new LinkObjectCmd(m_d->model, a, b));
    }
}

void RelinkAgent::RelinkPieces() {
    common::CommandProcessor& processor = common::CommandProcessor::Instance();
    const SequenceModelPtr& model = m_d->model;
    for (const KtID& key : m_d->visualPieces.keys) {
        if (!m_d->audioPieces.Contains(key) || !model->ContainsObject(key))
            continue;
        const SequenceObjectPtr visual = model->GetSequenceObject(key);
        // A partner that left the model during the edit leaves the pieces alone.
        if (visual->LinkedObjectID().IsNull() || !model->ContainsObject(visual->LinkedObjectID()))
            continue;
        const SequenceObjectPtr audio = model->GetSequenceObject(visual->LinkedObjectID());
        // Keeps pairs matched when the two clips don't start together. With the visual at 100 and
        // the audio at 90 the offset is 10: an audio piece at 140 passes over a visual piece at
        // 120 and links with the one at 150.
        const int offset = visual->StartFrame() - audio->StartFrame();
        const QList<SequenceObjectPtr> visualPieces =
            SequenceTools::SortByStartFrame(m_d->visualPieces.At(key), 0);
        QList<SequenceObjectPtr> audioPieces = SequenceTools::SortByStartFrame(m_d->audioPieces.At(key), 0);
        for (const SequenceObjectPtr& v : visualPieces) {
            if (audioPieces.isEmpty())
                break;
            const SequenceObjectPtr a = audioPieces.front();
            if (v->StartFrame() < a->StartFrame() + offset)
                continue;
            if (OnTrack(v) && OnTrack(a)) {
                processor.Push(new LinkObjectCmd(model, v, a));
                // A linked audio piece leaves the list, so it gets at most one partner.
                audioPieces.removeFirst();
            }
        }
    }
}

} // namespace oxel::ui::sequence
