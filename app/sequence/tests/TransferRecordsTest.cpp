// The records that carry clips, tracks and transitions through drags and the clipboard: their
// bytes, by-value round trips with the transitions a batch shares, and records from outside that
// are broken or name what is not there.

#include "SequenceTestKit.h"

#include <sequence/SequenceTools.h>

#include <QBuffer>

namespace seqtest {
namespace {

namespace tools = SequenceTools;
using tools::Clips;

// The identifier's text, in the form a record stores it, so that it can be written to or compared
// with a QString field of a stream.
QString Text(const KtID& id) {
    return QString::fromStdString(id.ToStdString());
}

class TransferRecordsTest : public SequenceFixture {
protected:
    // X goes in before Start() so that the refresh there covers it. It lies on the second video
    // track, has no link and no transitions, and so gives a record with track index 1 and null
    // transition fields.
    TransferRecordsTest() {
        x = Cut<project::VisualObject>(Video(1), plane, "X", 10, 20);
        Start();
    }
    // Runs write on a stream over a fresh array. The stream version decides how Qt lays out its
    // types, so it is set before the first write, and the readers of this suite's lists set the
    // same one.
    template <typename Write> static QByteArray Bytes(Write&& write) {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(tools::kTransferStreamVersion);
        write(stream);
        return bytes;
    }
    // What one call of ReadSequenceObjects gave. The four lists run in parallel: index i of each
    // speaks of the same clip.
    struct Read {
        int result = 0;
        Clips clips;
        QList<int> tracks;
        QList<KtID> ids;
        QList<KtID> linked;
    };
    // A failing result does not mean empty lists: clips read before the bad record stay in them,
    // and the tests count on that.
    Read ReadList(const QByteArray& bytes) {
        Read read;
        QDataStream stream(bytes);
        stream.setVersion(tools::kTransferStreamVersion);
        read.result =
            tools::ReadSequenceObjects(model, stream, read.clips, read.tracks, read.ids, read.linked);
        return read;
    }
    // The expected 10 is the return value for success. ByValue happens to be 10 as well, but as
    // the mode written into the record, just as 11 is both the mode ByReference and a failure.
    QByteArray WriteList(const Clips& clips, int mode = tools::ByValue) {
        return Bytes(
            [&](QDataStream& s) { EXPECT_EQ(tools::WriteSequenceObjects(model, clips, s, mode), 10); });
    }
    // The transition ends of a clip read back, by the names of the clips they join.
    std::string Ends(const project::SequenceObjectPtr& clip) const {
        // A missing end prints as "-", so a fade into V reads "(-->V)" and a clip without
        // transitions "()()". Clips read by value keep their identifiers, so the names given to
        // the originals still apply.
        std::string s;
        for (const auto& t : {clip->IncomingTransition(), clip->OutgoingTransition()})
            s += t ? "(" + NameOf(t->FromObject()) + "->" + NameOf(t->ToObject()) + ")" : std::string("()");
        return s;
    }
    project::VisualObjectPtr x;
};

TEST_F(TransferRecordsTest, AClipRecordIsItsFieldsInOrder) {
    const QByteArray bytes =
        Bytes([&](QDataStream& s) { tools::WriteSequenceObject(model, x, s, tools::ByValue); });
    // The buffer is a variable of its own because its position, once the first four fields are
    // read, tells where the transition fields begin in bytes.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    in.setVersion(tools::kTransferStreamVersion);
    qint32 mode = 0;
    QString xml;
    quint32 track = 0;
    qint32 kind = -1;
    in >> mode >> xml >> track >> kind;
    EXPECT_EQ(mode, 10);
    EXPECT_EQ(xml.toStdWString(), x->Serialize());
    EXPECT_EQ(track, 1u);
    EXPECT_EQ(kind, 0);
    // No incoming transition: a null string, then the null identifier's text.
    EXPECT_EQ(bytes.mid(int(buffer.pos()), 4), QByteArray("\xff\xff\xff\xff", 4));
    // In order: XML and plug-in identifier of the incoming transition, the same pair for the
    // outgoing one, the clip's identifier and that of its linked clip. X is unlinked, so the last
    // one is null.
    QString fields[6];
    for (QString& field : fields)
        in >> field;
    // Null and not merely empty: QDataStream writes a null string as the length 0xffffffff and an
    // empty one as 0, and this tells the two apart.
    EXPECT_TRUE(fields[0].isNull());
    EXPECT_TRUE(fields[2].isNull());
    const QString none = QStringLiteral("00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(fields[1], none);
    EXPECT_EQ(fields[3], none);
    EXPECT_EQ(fields[4], Text(x->ID()));
    EXPECT_EQ(fields[5], none);
    EXPECT_TRUE(in.atEnd());

    // A reference is the mode and the identifier: big-endian, the text as UTF-16 with its length.
    QByteArray reference("\x00\x00\x00\x0b\x00\x00\x00\x48", 8);
    // The length 0x48 is 72 bytes: 36 characters of identifier text at two bytes each. They are
    // all ASCII, so the high byte is 0. With mode and length the record comes to 80 bytes.
    for (const QChar c : Text(x->ID()))
        reference.append('\0').append(char(c.unicode()));
    EXPECT_EQ(Bytes([&](QDataStream& s) { tools::WriteSequenceObject(model, x, s, tools::ByReference); }),
              reference);
    // Any other mode writes itself alone.
    EXPECT_EQ(Bytes([&](QDataStream& s) { tools::WriteSequenceObject(model, x, s, 12); }),
              QByteArray("\x00\x00\x00\x0c", 4));
}

TEST_F(TransferRecordsTest, ClipsComeBackByValueWithTheTransitionsTheirBatchShares) {
    Join(nullptr, v, "In", 10, 0);
    model->Refresh();
    // Both orders are tried because the transition between V and W has to be paired whichever of
    // its two ends is read first. A stands between them, so the ends are not neighbours in the
    // stream either.
    for (const Clips& order : {Clips{v, a, w}, Clips{w, a, v}}) {
        const Read read = ReadList(WriteList(order));
        EXPECT_EQ(read.result, 10);
        ASSERT_EQ(read.clips.size(), 3);
        for (qsizetype i = 0; i < 3; ++i) {
            const auto& original = order[i];
            const auto& clip = read.clips[i];
            // By value means a new object under the old identifier, so the pointers differ while
            // the identifiers agree.
            EXPECT_NE(clip, original);
            EXPECT_EQ(clip->ID(), original->ID());
            EXPECT_EQ(read.ids[i], original->ID());
            EXPECT_EQ(read.linked[i], original->LinkedObjectID());
            EXPECT_EQ(read.tracks[i], 0);
            EXPECT_EQ(clip->Type() == project::ObjectType_Visual
                          ? std::static_pointer_cast<project::VisualObject>(clip)->Serialize()
                          : std::static_pointer_cast<project::AudioObject>(clip)->Serialize(),
                      original->Type() == project::ObjectType_Visual
                          ? std::static_pointer_cast<project::VisualObject>(original)->Serialize()
                          : std::static_pointer_cast<project::AudioObject>(original)->Serialize());
        }
        // Clips come back in the order they were written, so an original's position in order finds
        // its counterpart.
        const auto readV = read.clips[order.indexOf(v)];
        const auto readW = read.clips[order.indexOf(w)];
        // One transition object between the two, not the sequence's, with V's fade-in.
        EXPECT_EQ(readV->OutgoingTransition(), readW->IncomingTransition());
        EXPECT_NE(readV->OutgoingTransition(), t);
        EXPECT_EQ(Ends(readV), "(-->V)(V->W)");
        EXPECT_EQ(Ends(readW), "(V->W)()");
    }
    // Alone, V keeps its fade-in and loses the transition into W, which is not in the batch.
    const Read alone = ReadList(WriteList({v}));
    // Stops the test here on a wrong count, since front() on an empty list is undefined.
    ASSERT_EQ(alone.clips.size(), 1);
    EXPECT_EQ(Ends(alone.clips.front()), "(-->V)()");
}

TEST_F(TransferRecordsTest, AClipOfADeletedAssetIsLeftOutAndTakesNoTransitionWithIt) {
    // The bytes are made while the plane still exists; the asset goes away between writing and
    // reading, as it may between a copy and a paste.
    const QByteArray bytes = WriteList({v, w, a});
    project->Assets().RemoveAsset(plane);
    const Read read = ReadList(bytes);
    // The result reports the loss of W, yet V and A are still delivered. V's outgoing transition
    // needed W as its other end and is dropped with it, hence "()()".
    EXPECT_EQ(read.result, 11);
    ASSERT_EQ(read.clips.size(), 2);
    EXPECT_EQ(read.ids, (QList<KtID>{v->ID(), a->ID()}));
    EXPECT_EQ(Ends(read.clips.front()), "()()");
}

TEST_F(TransferRecordsTest, TracksAndTransitionsTravelOnlyByReference) {
    const project::SequenceTrackPtr track = sequence->AudioTracks()[1];
    // A refused mode must leave the stream untouched, or the next reader would start in the middle
    // of something. Both calls return 11 and the array stays empty.
    QByteArray bytes = Bytes([&](QDataStream& s) {
        EXPECT_EQ(tools::WriteTrackReference(model, track, s, tools::ByValue), 11);
        EXPECT_EQ(tools::WriteTransitionReference(model, t, s, tools::ByValue), 11);
    });
    EXPECT_TRUE(bytes.isEmpty());
    bytes = Bytes([&](QDataStream& s) {
        EXPECT_EQ(tools::WriteTrackReference(model, track, s, tools::ByReference), 10);
        EXPECT_EQ(tools::WriteTransitionReference(model, t, s, tools::ByReference), 10);
        // Two bare mode words follow the good references, one for each reader below. They name a
        // mode that neither reader accepts.
        s << qint32(tools::ByValue) << qint32(tools::ByValue);
    });
    QDataStream in(bytes);
    in.setVersion(tools::kTransferStreamVersion);
    project::SequenceTrackPtr readTrack;
    project::TransitionPtr readTransition;
    // The stream has no separators, so the reads must come in the order of the writes: track,
    // transition, then the two bare modes, which give 13 and not the 11 of an identifier that
    // finds nothing.
    EXPECT_EQ(tools::ReadTrackReference(model, in, readTrack), 10);
    EXPECT_EQ(tools::ReadTransitionReference(model, in, readTransition), 10);
    EXPECT_EQ(readTrack, track);
    EXPECT_EQ(readTransition, t);
    EXPECT_EQ(tools::ReadTrackReference(model, in, readTrack), 13);
    EXPECT_EQ(tools::ReadTransitionReference(model, in, readTransition), 13);
}

// Records another process wrote, or that were cut short: each fails by itself and nothing throws.
TEST_F(TransferRecordsTest, RecordsFromOutsideThatCannotBeUsed) {
    const QString xml = QString::fromStdWString(x->Serialize());
    const QString none = Text(KtID());
    // Writes a list of one by-value record field by field instead of through the tools, so that a
    // single field can be made wrong. The leading 1 is the count, the 10 the mode; a null inPlugin
    // becomes the null identifier's text.
    const auto record = [&](const QString& clipXml, qint32 kind, const QString& id, const QString& inXml = {},
                            const QString& inPlugin = {}) {
        return Bytes([&](QDataStream& s) {
            s << qint32(1) << qint32(10) << clipXml << quint32(1) << kind << inXml
              << (inPlugin.isNull() ? none : inPlugin) << QString() << none << id << none;
        });
    };
    // A list of one record that has nothing but mode and text, the form of a by-reference record.
    // The single-reference readers further down get it without its count.
    const auto reference = [&](qint32 mode, const QString& text) {
        return Bytes([&](QDataStream& s) { s << qint32(1) << mode << text; });
    };
    const QByteArray good = record(xml, 0, Text(x->ID()));
    // This transition is never attached to X; it serves for its XML. With X as its target and no
    // source it reads back as "(-->X)()".
    const auto fade = project::Transition::Create(dissolve);
    fade->SetToObject(x->ID());
    const QString fadeXml = QString::fromStdWString(fade->Serialize());
    // Each case gives the result, the number of clips and the ends of those that survive. A broken
    // clip record costs the clip and gives 11; a fade whose plug-in does not suit costs just the
    // fade and still gives 10. For the excessive count, two records are cut off right after X and
    // the low byte of the big-endian count, at offset 3, goes from 2 to 5: X is read, the second
    // record is not there, so 11 with one clip.
    const struct {
        const char* what;
        QByteArray bytes;
        int result;
        int clips;
        std::string ends;
    } cases[] = {
        {"a well-formed record", good, 10, 1, "()()"},
        {"nothing at all", QByteArray(), 11, 0, ""},
        {"a record cut short", good.left(good.size() - 9), 11, 0, ""},
        {"a count larger than the records", WriteList({x, w}).left(good.size()).replace(3, 1, "\x05"), 11, 1,
         "()()"},
        {"XML that is no clip", record(QStringLiteral("<VisualObject"), 0, Text(x->ID())), 11, 0, ""},
        {"an audio record of a visual clip", record(xml, 1, Text(x->ID())), 11, 0, ""},
        {"a kind of neither", record(xml, 7, Text(x->ID())), 11, 0, ""},
        {"an identifier that is no identifier", record(xml, 0, QStringLiteral("X")), 11, 0, ""},
        {"a fade of an installed plug-in", record(xml, 0, Text(x->ID()), fadeXml, Text(dissolve->ID())), 10,
         1, "(-->X)()"},
        {"a fade of an audio plug-in on a visual clip",
         record(xml, 0, Text(x->ID()), fadeXml, Text(crossfade->ID())), 10, 1, "()()"},
        {"a fade of a plug-in that is not installed",
         record(xml, 0, Text(x->ID()), fadeXml, Text(KtID::Generate())), 10, 1, "()()"},
        {"a fade with a plug-in text that is no identifier",
         record(xml, 0, Text(x->ID()), fadeXml, QStringLiteral("?")), 10, 1, "()()"},
        {"a fade whose XML does not read",
         record(xml, 0, Text(x->ID()), QStringLiteral("<T"), Text(dissolve->ID())), 11, 0, ""},
        {"a reference to a clip of another sequence", reference(11, Text(KtID::Generate())), 11, 0, ""},
        {"a reference that is no identifier", reference(11, QStringLiteral("nonsense")), 11, 0, ""},
        {"a mode of neither kind", reference(12, Text(x->ID())), 11, 0, ""},
    };
    for (const auto& c : cases) {
        // Declared outside the macro so that the result can be inspected after it.
        Read read;
        EXPECT_NO_THROW(read = ReadList(c.bytes)) << c.what;
        EXPECT_EQ(read.result, c.result) << c.what;
        ASSERT_EQ(read.clips.size(), c.clips) << c.what;
        for (const auto& clip : read.clips)
            EXPECT_EQ(Ends(clip), c.ends) << c.what;
    }
    // Skips the four bytes of the count, which a single reference does not carry. It gives -1 if a
    // track was handed out, so an expected 11 also proves that nothing was found.
    const auto track = [&](const QByteArray& bytes) {
        QDataStream in(bytes.mid(4));
        project::SequenceTrackPtr found;
        const int result = tools::ReadTrackReference(model, in, found);
        return found ? -1 : result;
    };
    const auto transition = [&](const QByteArray& bytes) {
        QDataStream in(bytes.mid(4));
        project::TransitionPtr found;
        const int result = tools::ReadTransitionReference(model, in, found);
        return found ? -1 : result;
    };
    EXPECT_EQ(track(reference(11, Text(KtID::Generate()))), 11);
    // V's identifier exists in the sequence but names a clip, so the lookup must go by kind as
    // well as by identifier.
    EXPECT_EQ(track(reference(11, Text(v->ID()))), 11);
    // After the count is skipped two bytes remain, too few for the four-byte mode.
    EXPECT_EQ(track(QByteArray("\0\0\0\1\0\0", 6)), 11);
    EXPECT_EQ(transition(reference(11, Text(v->ID()))), 11);
    EXPECT_EQ(transition(reference(11, QStringLiteral("t"))), 11);
}

TEST_F(TransferRecordsTest, CopiesOfABatchShareNewTransitionsInEitherOrder) {
    for (const bool vFirst : {true, false}) {
        // The copies have identifiers of their own: naming them V' and W' leaves the originals'
        // names intact, which the last check of the loop relies on.
        const auto copyV = tools::CopySequenceObject(v, true);
        const auto copyW = tools::CopySequenceObject(w, true);
        Name(copyV->ID(), "V'");
        Name(copyW->ID(), "W'");
        // Holds transitions of which one end has been copied. The first call leaves an entry here,
        // the call for the other clip completes and removes it, so it is empty once both
        // neighbours are done.
        tools::PendingTransitions pending;
        if (vFirst) {
            tools::PairCopiedTransitions(v, copyV, pending);
            tools::PairCopiedTransitions(w, copyW, pending);
        } else {
            tools::PairCopiedTransitions(w, copyW, pending);
            tools::PairCopiedTransitions(v, copyV, pending);
        }
        EXPECT_TRUE(pending.isEmpty());
        ASSERT_TRUE(copyV->OutgoingTransition());
        EXPECT_EQ(copyV->OutgoingTransition(), copyW->IncomingTransition());
        EXPECT_NE(copyV->OutgoingTransition(), t);
        EXPECT_EQ(Ends(copyV), "()(V'->W')");
        // The sequence's own transition is untouched.
        EXPECT_EQ(Ends(v), "()(V->W)");
    }
    // A clip whose neighbour never comes keeps nothing of the transition.
    tools::PendingTransitions pending;
    const auto lone = tools::CopySequenceObject(v, true);
    tools::PairCopiedTransitions(v, lone, pending);
    EXPECT_EQ(Ends(lone), "()()");
    // V's outgoing transition is still waiting for its other end. The copy is not given a
    // half-joined transition meanwhile.
    EXPECT_EQ(pending.size(), 1);
}

} // namespace
} // namespace seqtest
