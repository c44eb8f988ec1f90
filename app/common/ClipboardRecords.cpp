/*
 * Turns key-frame lists and single property values into binary records and back. A record opens
 * with a 32-bit control type, and that code alone decides what follows, because the stream carries
 * no field names or sizes. The switches of WritePropertyValue and ReadPropertyValue therefore
 * mirror each other: a change to the order or width of a field in one must be made in the other.
 * The readers check the stream's status before they act on what they read, and answer a result
 * code.
 */
#include <common/ClipboardRecords.h>

#include <common/DataMetaTypes.h>
#include <common/KtIDMetaType.h>
#include <common/Scale3DLinked.h>
#include <common/TreeItem.h>

#include <project/KeyFrameList.h>

#include <exception>

namespace oxel::ui::common {

namespace {

// Streams the first count elements by index, in the tuple's own element type. The count itself is
// not written, so ReadFloats must be called with the same tuple type and count.
template <typename Tuple> void WriteFloats(QDataStream& stream, const Tuple& tuple, int count) {
    for (int i = 0; i < count; ++i)
        stream << tuple[i];
}

// Leaves the stream's status alone. ReadPropertyValue checks it once after its switch and drops
// the tuple if any element failed to read.
template <typename Tuple> Tuple ReadFloats(QDataStream& stream, int count) {
    Tuple tuple;
    for (int i = 0; i < count; ++i)
        stream >> tuple[i];
    return tuple;
}

} // namespace

int WriteKeyFrames(int controlType, const QList<project::KeyFrame>& keyFrames, QDataStream& stream) {
    // The casts fix the width of both fields whatever the size type of QList is; the reader takes
    // the same 8 bytes. An empty list is just these two numbers, with a count of 0.
    stream << qint32(controlType) << quint32(keyFrames.size());
    for (const project::KeyFrame& key : keyFrames)
        stream << QString::fromStdWString(project::KeyFrameList::SerializeKeyFrame(key));
    return kRecordOk;
}

// Appends to keyFrames without clearing it. If the record breaks off, the key frames read so far
// stay in the list: with a count of 3 and data for 2, two are appended and the answer is
// kRecordUnreadable. Use the list only after kRecordOk.
int ReadKeyFrames(QDataStream& stream, int& controlType, QList<project::KeyFrame>& keyFrames) {
    qint32 type = 0;
    quint32 count = 0;
    stream >> type >> count;
    // Checked before anything is assigned, so a broken header leaves both outputs as they were.
    if (stream.status() != QDataStream::Ok)
        return kRecordUnreadable;
    controlType = type;
    // The count is not trusted: the data end first when it lies.
    for (quint32 i = 0; i < count; ++i) {
        QString text;
        stream >> text;
        // The check comes before parsing, so that a text cut short never reaches the XML reader.
        if (stream.status() != QDataStream::Ok)
            return kRecordUnreadable;
        keyFrames.append(project::KeyFrameList::DeserializeKeyFrame(text.toStdWString()));
    }
    return kRecordOk;
}

// QVariant::value gives a default-constructed object when the variant holds no matching type, so a
// wrong controlType still produces a well-formed record, only with default contents.
int WritePropertyValue(int controlType, const QVariant& value, QDataStream& stream) {
    stream << qint32(controlType);
    switch (controlType) {
    case TreeItem::ControlPoint2D:
        WriteFloats(stream, value.value<kcore::matl::KtPoint2_32f>(), 2);
        break;
    case TreeItem::ControlPoint3D:
        WriteFloats(stream, value.value<kcore::matl::KtPoint3_32f>(), 3);
        break;
    case TreeItem::ControlVector2D:
        WriteFloats(stream, value.value<kcore::matl::KtVector2_32f>(), 2);
        break;
    case TreeItem::ControlVector3D:
        WriteFloats(stream, value.value<kcore::matl::KtVector3_32f>(), 3);
        break;
    case TreeItem::ControlScale: {
        const auto scale = value.value<project::Scale3D>();
        stream << scale.X << scale.Y << scale.Z;
        break;
    }
    // The linked flag follows the three axes, which makes this record longer than the one of
    // ControlScale. The two codes cannot share a case.
    case TreeItem::ControlScaleLinked: {
        const auto scale = value.value<Scale3DLinked>();
        stream << scale.scale.X << scale.scale.Y << scale.scale.Z << scale.linked;
        break;
    }
    case TreeItem::ControlInteger:
    case TreeItem::ControlChoice:
        stream << qint32(value.toInt());
        break;
    case TreeItem::ControlUnsigned:
        stream << quint32(value.toUInt());
        break;
    case TreeItem::ControlFloat:
    case TreeItem::ControlAngle:
        stream << value.toFloat();
        break;
    case TreeItem::ControlDouble:
        stream << value.toDouble();
        break;
    case TreeItem::ControlSwitch:
        stream << value.toBool();
        break;
    case TreeItem::ControlColor: {
        const auto color = value.value<kcore::KtColorRGBA_32f>();
        stream << color.R << color.G << color.B << color.A;
        break;
    }
    case TreeItem::ControlText:
        stream << value.toString();
        break;
    case TreeItem::ControlOrientation: {
        const auto orientation = value.value<project::Orientation3D>();
        stream << orientation.X << orientation.Y << orientation.Z;
        break;
    }
    // Both layer kinds store a reference, written as the identifier's text and parsed again on
    // reading.
    case TreeItem::ControlLayer:
    case TreeItem::ControlPluginLayer:
        stream << QString::fromStdString(value.value<kcore::KtID>().ToStdString());
        break;
    default:
        break;
    }
    return kRecordOk;
}

int ReadPropertyValue(QDataStream& stream, int& controlType, QVariant& value) {
    qint32 type = 0;
    stream >> type;
    if (stream.status() != QDataStream::Ok)
        return kRecordUnreadable;
    controlType = type;
    // Collects the result so that value changes only after the whole record has been read.
    // controlType is already set by then, even if the rest fails.
    QVariant read;
    switch (type) {
    case TreeItem::ControlPoint2D:
        read = QVariant::fromValue(ReadFloats<kcore::matl::KtPoint2_32f>(stream, 2));
        break;
    case TreeItem::ControlPoint3D:
        read = QVariant::fromValue(ReadFloats<kcore::matl::KtPoint3_32f>(stream, 3));
        break;
    case TreeItem::ControlVector2D:
        read = QVariant::fromValue(ReadFloats<kcore::matl::KtVector2_32f>(stream, 2));
        break;
    case TreeItem::ControlVector3D:
        read = QVariant::fromValue(ReadFloats<kcore::matl::KtVector3_32f>(stream, 3));
        break;
    case TreeItem::ControlScale: {
        project::Scale3D scale;
        stream >> scale.X >> scale.Y >> scale.Z;
        read = QVariant::fromValue(scale);
        break;
    }
    case TreeItem::ControlScaleLinked: {
        Scale3DLinked scale;
        stream >> scale.scale.X >> scale.scale.Y >> scale.scale.Z >> scale.linked;
        read = QVariant::fromValue(scale);
        break;
    }
    case TreeItem::ControlInteger:
    case TreeItem::ControlChoice: {
        qint32 number = 0;
        stream >> number;
        read = QVariant(int(number));
        break;
    }
    case TreeItem::ControlUnsigned: {
        quint32 number = 0;
        stream >> number;
        read = QVariant(uint(number));
        break;
    }
    case TreeItem::ControlFloat:
    case TreeItem::ControlAngle: {
        float number = 0;
        stream >> number;
        read = QVariant(number);
        break;
    }
    case TreeItem::ControlDouble: {
        double number = 0;
        stream >> number;
        read = QVariant(number);
        break;
    }
    case TreeItem::ControlSwitch: {
        bool on = false;
        stream >> on;
        read = QVariant(on);
        break;
    }
    case TreeItem::ControlColor: {
        kcore::KtColorRGBA_32f color;
        stream >> color.R >> color.G >> color.B >> color.A;
        read = QVariant::fromValue(color);
        break;
    }
    case TreeItem::ControlText: {
        QString text;
        stream >> text;
        read = QVariant(text);
        break;
    }
    case TreeItem::ControlOrientation: {
        project::Orientation3D orientation;
        stream >> orientation.X >> orientation.Y >> orientation.Z;
        read = QVariant::fromValue(orientation);
        break;
    }
    case TreeItem::ControlLayer:
    case TreeItem::ControlPluginLayer: {
        QString text;
        stream >> text;
        // The common check after the switch would come too late here, since the text is parsed
        // into an identifier first.
        if (stream.status() != QDataStream::Ok)
            return kRecordUnreadable;
        try {
            read = QVariant::fromValue(kcore::KtID(text.toStdString()));
        } catch (const std::exception&) {
            return kRecordUnreadable;
        }
        break;
    }
    // Unknown codes land here as well, so kRecordOk does not prove that value was set. Nothing
    // after the code is consumed.
    default:
        return kRecordOk;
    }
    // One check serves all the cases above: QDataStream keeps its first error, so a failure in an
    // early field still shows after the last one.
    if (stream.status() != QDataStream::Ok)
        return kRecordUnreadable;
    value = read;
    return kRecordOk;
}

} // namespace oxel::ui::common
