#pragma once
// The fake plug-in "Glow" of the effect tests and small helpers to edit saved instance XML.

#include <project/testing/ThrownMessage.h>

#include <project/XmlHelpers.h>
#include <project/testing/FakePlugin.h>
#include <project/testing/TestTreeBuilder.h>

#include <QDomDocument>
#include <QDomElement>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

namespace oxel::project {

// Version 1.0.1.9; "radius" (float 5, animatable, a slider in group "G"), "src" (a layer picker in
// "G", hidden), "mode" (a choice, default 2). The module saves the bytes 1, 2, 3 per instance.
inline std::shared_ptr<testsupport::FakePlugin> MakeGlow() {
    auto glow = std::make_shared<testsupport::FakePlugin>(L"Glow", AbstractPlugin::VersionInfo{1, 0, 1, 9});
    glow->savedBytes = std::vector<unsigned char>{1, 2, 3};
    testsupport::TestTreeBuilder tree(glow->Properties(), glow->ui);
    const int modes[] = {0, 1, 2};
    tree.BeginGroup(L"G");
    tree.DefineFloat(L"Radius", L"px", "radius", 1, 0.0f, 100.0f, 5.0f, 1);
    tree.DefineLayer(L"Source", "src", 2);
    tree.EndGroup();
    tree.DefineChoice(L"Mode", "mode", 0, L"Add|Screen|Over", modes, 2);
    return glow;
}

// The document element of xml after edit has changed it.
inline std::wstring EditXml(const std::wstring& xml, const std::function<void(QDomElement&)>& edit) {
    QDomDocument document;
    xml::ParseDocument(document, xml::ToQString(xml));
    QDomElement root = document.documentElement();
    edit(root);
    return xml::ToWString(xml::DocumentText(document));
}

inline void RemoveChild(QDomElement& element, const char* name) {
    element.removeChild(element.firstChildElement(QString::fromLatin1(name)));
}

inline void SetChildText(QDomElement& element, const char* name, const QString& text) {
    QDomElement child = element.firstChildElement(QString::fromLatin1(name));
    while (child.hasChildNodes())
        child.removeChild(child.firstChild());
    child.appendChild(element.ownerDocument().createTextNode(text));
}

} // namespace oxel::project
