// The key-frame and property-value records of the clipboard, and what they do with foreign data.

#include <common/ClipboardRecords.h>
#include <common/DataMetaTypes.h>
#include <common/DataUtilities.h>
#include <common/KtIDMetaType.h>
#include <common/Scale3DLinked.h>
#include <common/TreeItem.h>

#include <QColor>
#include <QIODevice>

#include <gtest/gtest.h>

using namespace oxel::ui::common;
using namespace oxel;

namespace {

TEST(ClipboardRecords, EveryPropertyValueComesBackAsItsControlType) {
    const std::vector<std::pair<TreeItem::Control, QVariant>> cases{
        {TreeItem::ControlPoint2D, QVariant::fromValue(kcore::matl::KtPoint2_32f(1.5f, -2.0f))},
        {TreeItem::ControlPoint3D, QVariant::fromValue(kcore::matl::KtPoint3_32f(1.0f, 2.0f, 3.25f))},
        {TreeItem::ControlVector2D, QVariant::fromValue(kcore::matl::KtVector2_32f(0.5f, 4.0f))},
        {TreeItem::ControlVector3D, QVariant::fromValue(kcore::matl::KtVector3_32f(7.0f, 8.0f, 9.0f))},
        {TreeItem::ControlScale, QVariant::fromValue(project::Scale3D{50.0, 60.0, 70.0})},
        {TreeItem::ControlScaleLinked,
         QVariant::fromValue(Scale3DLinked{project::Scale3D{1.0, 2.0, 3.0}, false})},
        {TreeItem::ControlInteger, QVariant(-7)},
        {TreeItem::ControlUnsigned, QVariant(7u)},
        {TreeItem::ControlFloat, QVariant(0.125f)},
        {TreeItem::ControlDouble, QVariant(1.0 / 3.0)},
        {TreeItem::ControlAngle, QVariant(359.5f)},
        {TreeItem::ControlSwitch, QVariant(true)},
        {TreeItem::ControlColor, QVariant::fromValue(kcore::KtColorRGBA_32f{0.25f, 0.5f, 0.75f, 1.0f})},
        {TreeItem::ControlChoice, QVariant(3)},
        {TreeItem::ControlText, QVariant(QStringLiteral("Titel \u00e9"))},
        {TreeItem::ControlOrientation, QVariant::fromValue(project::Orientation3D{10.0f, 20.0f, 30.0f})},
        {TreeItem::ControlLayer, QVariant::fromValue(kcore::KtID::Generate())},
        {TreeItem::ControlPluginLayer, QVariant::fromValue(kcore::KtID::Generate())},
    };
    for (const auto& [control, value] : cases) {
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            EXPECT_EQ(WritePropertyValue(control, value, out), kRecordOk);
        }
        QDataStream in(bytes);
        int type = 0;
        QVariant read;
        EXPECT_EQ(ReadPropertyValue(in, type, read), kRecordOk) << control;
        EXPECT_EQ(type, control);
        EXPECT_EQ(read.metaType(), value.metaType()) << control;
        EXPECT_TRUE(DataUtilities::ValuesEqual(control, read, value)) << control;
        EXPECT_TRUE(in.atEnd()) << control;
    }
}

TEST(ClipboardRecords, AControlWithoutAValueWritesItsCodeAlone) {
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        WritePropertyValue(TreeItem::ControlWidgetColor, QVariant(QColor(Qt::red)), out);
    }
    EXPECT_EQ(bytes, QByteArray::fromHex("000003f6"));
    QDataStream in(bytes);
    int type = 0;
    QVariant value(42);
    EXPECT_EQ(ReadPropertyValue(in, type, value), kRecordOk);
    EXPECT_EQ(type, 1014);
    EXPECT_EQ(value, QVariant(42));
}

TEST(ClipboardRecords, KeyFramesRoundTripAndAnEmptyListIsItsHeaderAlone) {
    QList<project::KeyFrame> keys{project::KeyFrame(5, project::PropertyValue(1.5f)),
                                  project::KeyFrame(20, project::PropertyValue(3.0f))};
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        EXPECT_EQ(WriteKeyFrames(TreeItem::ControlFloat, keys, out), kRecordOk);
    }
    QDataStream in(bytes);
    int type = 0;
    QList<project::KeyFrame> read;
    EXPECT_EQ(ReadKeyFrames(in, type, read), kRecordOk);
    EXPECT_EQ(type, TreeItem::ControlFloat);
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[1].Time(), 20);

    QByteArray empty;
    {
        QDataStream out(&empty, QIODevice::WriteOnly);
        WriteKeyFrames(TreeItem::ControlFloat, {}, out);
    }
    EXPECT_EQ(empty, QByteArray::fromHex("000003f1"
                                         "00000000"));
}

TEST(ClipboardRecords, ForeignDataEndsInACodeNotACrash) {
    const std::vector<std::pair<const char*, QByteArray>> keyFrameCases{
        {"empty", QByteArray()},
        {"huge count over nothing", QByteArray::fromHex("000003f1"
                                                        "ffffffff")},
        {"string longer than the data", QByteArray::fromHex("000003f1"
                                                            "00000001"
                                                            "0000ffff"
                                                            "0041")},
    };
    for (const auto& [name, bytes] : keyFrameCases) {
        QDataStream in(bytes);
        int type = 0;
        QList<project::KeyFrame> read;
        EXPECT_EQ(ReadKeyFrames(in, type, read), kRecordUnreadable) << name;
        EXPECT_TRUE(read.isEmpty()) << name;
    }
    const std::vector<std::pair<const char*, QByteArray>> valueCases{
        {"empty", QByteArray()},
        {"cut point", QByteArray::fromHex("000003e9"
                                          "3ff00000")},
        {"identifier not an identifier",
         [] {
             QByteArray bytes;
             QDataStream out(&bytes, QIODevice::WriteOnly);
             out << qint32(TreeItem::ControlLayer) << QStringLiteral("text/plain from elsewhere");
             return bytes;
         }()},
    };
    for (const auto& [name, bytes] : valueCases) {
        QDataStream in(bytes);
        int type = 0;
        QVariant value(42);
        EXPECT_EQ(ReadPropertyValue(in, type, value), kRecordUnreadable) << name;
        EXPECT_EQ(value, QVariant(42)) << name;
    }
}

} // namespace
