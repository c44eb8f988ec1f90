/*
 * Checks how a transition element is written to and read from a clip's XML in its two forms: a
 * full one that carries the plug-in's identity and name, and a short one that points to another
 * clip by identifier. The fixture holds one clip element and a fake plug-in manager with a single
 * plug-in; its Write adds an element under the clip, and its Read passes whatever comes back into
 * the members the tests then inspect. Those members keep their values between reads, so the order
 * of reads within a test matters.
 */
#include <project/testing/EffectTestSupport.h>

#include "effects/TransitionXml.h"

#include <project/Exceptions.h>
#include <project/testing/FakePluginManager.h>

#include <gtest/gtest.h>

#include <optional>

using namespace oxel::project;
using testsupport::FakePluginManager;
using testsupport::FakeVideoTransitionPlugin;

namespace {

class TransitionXmlTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeVideoTransitionPlugin> dissolve = std::make_shared<FakeVideoTransitionPlugin>();
    std::shared_ptr<FakePluginManager> manager = std::make_shared<FakePluginManager>();
    QDomDocument document;
    // Built from document in its initializer, so document has to stay declared above it.
    QDomElement clip = document.createElement("VisualObject");
    const KtID transitionId = KtID::Generate();
    const KtID fromClip = KtID::Generate();

    // What a read produced: the clip a reference names, or the plug-in and element of a full form.
    std::optional<KtID> referenced;
    // Stays null until a full form is read, which is how the tests tell that the other callback,
    // or neither, ran.
    std::shared_ptr<AbstractPlugin> readPlugin;
    QDomElement readElement;

    TransitionXmlTest() {
        dissolve->name = L"Dissolve";
        manager->Add(dissolve);
        document.appendChild(clip);
    }

    // The full form as a transition writes it: its plug-in's identity and name.
    void Write(const char* tag, const KtID& from, bool asReference) {
        // asReference is only a request: with an empty from, as in FadeIn below, the lambda's full
        // form is written all the same.
        WriteTransitionElement(&document, &clip, tag, transitionId, from, asReference,
                               [&](QDomDocument* doc, QDomNode* parent) {
                                   QDomElement full = doc->createElement("Transition");
                                   parent->appendChild(full);
                                   xml::WriteIDElement(*doc, full, "PluginID", dissolve->ID());
                                   xml::WriteStringElement(*doc, full, "PluginName", L"Dissolve");
                               });
    }
    void Read(const char* tag, const std::shared_ptr<AbstractPluginManager>& plugins) {
        ReadTransitionElement(
            &clip, tag, plugins, [&](const KtID& from) { referenced = from; },
            [&](const std::shared_ptr<AbstractPlugin>& plugin, const QDomElement& element) {
                readPlugin = plugin;
                readElement = element;
            });
    }
    void Read(const char* tag) { Read(tag, manager); }
};

TEST_F(TransitionXmlTest, AJoiningTransitionIsStoredOnceInFullAndOnceByReference) {
    Write("OutTrans", fromClip, false);
    Write("InTrans", fromClip, true);
    Write("FadeIn", KtID(), true); // nothing to refer to: written in full

    const QDomElement reference = clip.firstChildElement("InTrans");
    EXPECT_FALSE(reference.hasChildNodes());
    EXPECT_EQ(reference.attributes().count(), 3);
    EXPECT_EQ(reference.attribute("ref"), "1");
    EXPECT_EQ(reference.attribute("transID").toStdString(), transitionId.ToStdString());
    EXPECT_EQ(reference.attribute("fromObjectID").toStdString(), fromClip.ToStdString());
    for (const char* full : {"OutTrans", "FadeIn"}) {
        EXPECT_TRUE(clip.firstChildElement(full).attributes().isEmpty()) << full;
        EXPECT_FALSE(clip.firstChildElement(full).firstChildElement("Transition").isNull()) << full;
    }

    Read("InTrans");
    EXPECT_EQ(referenced, fromClip);
    // The reference was read first, while readPlugin was still null, so this shows that the
    // full-form callback stayed out of it.
    EXPECT_FALSE(readPlugin);
    Read("OutTrans");
    EXPECT_EQ(readPlugin, dissolve);
    EXPECT_EQ(readElement.tagName(), "Transition");
    EXPECT_EQ(readElement.parentNode().nodeName(), "OutTrans");
}

TEST_F(TransitionXmlTest, NothingIsReadWithoutAManagerOrAnElement) {
    Write("OutTrans", fromClip, false);
    Write("InTrans", fromClip, true);
    Read("OutTrans", nullptr);
    Read("InTrans", nullptr);
    Read("Missing");
    // Leaves OutTrans in place but empty, a different case from the absent Missing element: there
    // is an element to find but no full form in it.
    clip.firstChildElement("OutTrans").removeChild(clip.firstChildElement("OutTrans").firstChild());
    Read("OutTrans");
    EXPECT_FALSE(referenced);
    EXPECT_FALSE(readPlugin);
}

TEST_F(TransitionXmlTest, AnyRefAttributeMeansAReferenceWhoseIdentifiersMustBeWellFormed) {
    Write("InTrans", fromClip, true);
    QDomElement reference = clip.firstChildElement("InTrans");
    // The writer puts "1" here; changing it to "0" shows that the attribute's presence decides,
    // not its value.
    reference.setAttribute("ref", "0");
    // The stored transition identifier is not compared with anything.
    reference.setAttribute("transID", QString::fromStdString(KtID::Generate().ToStdString()));
    Read("InTrans");
    EXPECT_EQ(referenced, fromClip);

    reference.setAttribute("transID", "bad");
    EXPECT_EQ(ThrownMessage([&] { Read("InTrans"); }), "Cannot construct KtID from string");
    reference.removeAttribute("transID");
    EXPECT_EQ(ThrownMessage([&] { Read("InTrans"); }), "InTrans is missing attribute transID\n");
    reference.setAttribute("transID", QString::fromStdString(transitionId.ToStdString()));
    reference.removeAttribute("fromObjectID");
    EXPECT_THROW(Read("InTrans"), XmlParseException);
}

TEST_F(TransitionXmlTest, AMissingPluginIsNamed) {
    Write("OutTrans", fromClip, false);
    manager->Remove(dissolve);
    // The manager no longer knows the plug-in, so the name in the message comes from the stored
    // PluginName.
    EXPECT_EQ(ThrownMessage([&] { Read("OutTrans"); }),
              "This project uses the Dissolve plugin but it cannot be found.");
    QDomElement full = clip.firstChildElement("OutTrans").firstChildElement("Transition");
    RemoveChild(full, "PluginName");
    EXPECT_EQ(ThrownMessage([&] { Read("OutTrans"); }), "Missing element\nPluginName");
    // With both elements gone the error names PluginID, so the identifier is looked for before the
    // name.
    RemoveChild(full, "PluginID");
    EXPECT_EQ(ThrownMessage([&] { Read("OutTrans"); }), "Missing element\nPluginID");
    EXPECT_FALSE(readPlugin);
}

} // namespace
