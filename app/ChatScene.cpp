/*
 * Builds the widgets of the room's text chat and voice chat and connects them to the managers that
 * run them. Both builders follow one path: create a canvas, fill it through small helpers, hide
 * what must not show at first, store the pieces in the manager's fields and route clicks to its
 * methods. The returned structs hold plain pointers into the scene. The text chat needs an
 * existing ChatManager, while the voice chat makes its own controls and, if none is alive, the
 * session they depend on.
 */
#include "app/ChatScene.h"

#include "lobby/ChatManager.h"
#include "lobby/VoiceChatManager.h"
#include "lobby/VoiceSessionManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/runtime/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiObjects.h"

namespace qb {

namespace {

const Color kPanel = Color::rgba8(36, 48, 92);
const Color kPaper = Color::rgba8(250, 250, 246);
const Color kInk = Color::rgba8(28, 36, 72);
const Color kGold = Color::rgba8(246, 190, 64);

// Coloured, rounded rectangle anchored to the middle of its parent's top edge. x therefore counts
// from the centre, and yFromTop is negated because y grows upwards: 300 becomes -300, which lies
// below the edge.
RectTransform& box(App& app, const std::string& name, SceneObject& parent, float x, float yFromTop, float w, float h, Color color) {
    auto& rt = createElement(app, name, parent, {x, -yFromTop}, {w, h}, {0.5f, 1}, {0.5f, 1});
    auto& image = rt.object().add<Image>();
    image.setColor(color);
    image.setCornerRadius(16);
    return rt;
}

Label& text(App& app, SceneObject& parent, const std::string& s, int size, Color color, TextAnchor align) {
    // The anchors span the whole parent and the size is relative to it, so -24 makes the text 24
    // units narrower than its box: 936 in the 960 wide log.
    auto& l = createElement(app, "Text", parent, {0, 0}, {-24, 0}, {0, 0}, {1, 1}).object().add<Label>();
    l.setText(s);
    l.setFontSize(size);
    l.setColor(color);
    l.setAlignment(align);
    // The label covers its box, so it must let clicks through to the button or input field behind
    // it.
    l.setRaycastTarget(false);
    return l;
}

Button& button(App& app, const std::string& name, SceneObject& parent, float x, float y, float w, float h, const std::string& s) {
    auto& rt = box(app, name, parent, x, y, w, h, kGold);
    rt.object().get<Image>()->setRaycastTarget(true);
    text(app, rt.object(), s, 40, kInk, TextAnchor::MiddleCenter);
    return rt.object().add<Button>();
}

}  // namespace

ChatSceneParts BuildChatScene(App& app, ChatManager& chat) {
    ChatSceneParts s;
    Canvas& canvas = createCanvas(app, "ChatCanvas", {1080, 1920}, 0.5f);
    canvas.setSortingOrder(15);
    s.canvas = &canvas.object();
    s.openButton = &button(app, "OpenChatBtn", canvas.object(), 325, 445, 140, 90, "Chat");
    // The open button, the panel and the close button start hidden; the manager receives all three
    // below and so can show them.
    s.openButton->object().setActive(false);
    auto& panel = box(app, "MsgPanel", canvas.object(), 0, 300, 1000, 1300, kPanel).object();
    auto& inner = createElement(app, "Content", panel, {0, 0}, {0, 0}, {0, 0}, {1, 1}).object();
    auto& logBox = box(app, "AllMsgTxtArea", inner, 0, 20, 960, 1040, kPanel);
    s.log = &text(app, logBox.object(), "", 34, Color::white(), TextAnchor::LowerLeft);
    auto& inputBox = box(app, "MsgInput", inner, -130, 1090, 700, 120, kPaper);
    inputBox.object().get<Image>()->setRaycastTarget(true);
    s.input = &inputBox.object().add<InputField>();
    s.input->setTextComponent(&text(app, inputBox.object(), "", 40, kInk, TextAnchor::MiddleLeft));
    s.sendButton = &button(app, "SendBtn", inner, 360, 1090, 220, 120, "Send");
    panel.setActive(false);
    // Parented to the canvas and not to the panel, so hiding the panel does not hide it: the two
    // are switched separately.
    s.closeButton = &button(app, "CloseBtn", canvas.object(), 430, 220, 120, 120, "X");
    s.closeButton->object().setActive(false);

    chat.msgInput = s.input;
    chat.allMsgTxtArea = s.log;
    chat.chatCanvas = s.canvas;
    chat.msgPanel = &panel;
    chat.closeBtn = &s.closeButton->object();
    chat.openChatBtn = &s.openButton->object();
    chat.notifySound = AudioClip::silent("chatNotify", 0.3);
    if (!chat.object().get<AudioSource>()) chat.object().add<AudioSource>();
    // The handlers keep a bare pointer, so they must not run once the manager is gone; each
    // subscription therefore names the manager as its owner.
    ChatManager* c = &chat;
    s.openButton->onClick.addForLife(chat, [c] { c->OpenChatMenu(); });
    s.closeButton->onClick.addForLife(chat, [c] { c->closeChatBtn(); });
    s.sendButton->onClick.addForLife(chat, [c] { c->SendMessage(); });
    return s;
}

VoiceSceneParts BuildVoiceScene(App& app, const VoiceSceneOptions& o) {
    VoiceSceneParts s;
    s.session = VoiceSessionManager::Instance();
    if (!s.session) {
        // Comes first: the controls take the instance when they wake.
        s.session = &app.createObject("VoiceSessionManager").add<VoiceSessionManager>();
        // Only a session made here takes the options, and an empty option leaves the session's
        // value as it is. A session that was already alive keeps its settings, whatever the caller
        // passes.
        if (!o.server.empty()) s.session->_server = o.server;
        if (!o.issuer.empty()) s.session->_tokenIssuer = o.issuer;
        if (!o.domain.empty()) s.session->_domain = o.domain;
    }
    Canvas& canvas = createCanvas(app, "VoiceChatCanvas", {1080, 1920}, 0.5f);
    canvas.setSortingOrder(16);
    auto& menu = createElement(app, "ChatMenu", canvas.object(), {0, 0}, {0, 0}, {0, 0}, {1, 1}).object();
    s.chatMenu = &menu;
    s.textChatButton = &button(app, "TextChatBtn", menu, 325, 205, 140, 100, "Text");
    s.voiceChatButton = &button(app, "VoiceChatBtn", menu, 470, 205, 140, 100, "Voice");
    // The On and Off faces cover the same area of the button, so just one should be active at a
    // time. Off is hidden here, hence both toggles start out showing On.
    auto toggle = [&](const std::string& name, float x) -> SceneObject& {
        auto& b = button(app, name, menu, x, 335, 140, 100, "");
        auto& on = box(app, "On", b.object(), 0, 0, 140, 100, kGold).object();
        text(app, on, "On", 36, kInk, TextAnchor::MiddleCenter);
        auto& off = box(app, "Off", b.object(), 0, 0, 140, 100, kPanel).object();
        text(app, off, "Off", 36, Color::white(), TextAnchor::MiddleCenter);
        off.setActive(false);
        return b.object();
    };
    s.micButton = &toggle("MicBtn", 325);
    s.speakerButton = &toggle("SpeakerBtn", 470);
    auto& textPanel = box(app, "TextChatScreen", menu, 0, 300, 1000, 1200, kPanel).object();
    textPanel.setActive(false);
    auto& voicePanel = box(app, "VoiceChatScreen", menu, 0, 300, 1000, 1200, kPanel).object();
    voicePanel.setActive(false);
    auto& logout = button(app, "LogoutBtn", menu, 470, 445, 140, 90, "Leave");
    // Hiding the menu hides its buttons too, although their own flags stay on: activating the menu
    // alone brings them back, while the two panels stay hidden.
    menu.setActive(false);

    auto& obj = app.createObject("VoiceChatManager");
    obj.add<AudioSource>();
    auto& c = obj.add<VoiceChatManager>();
    s.controls = &c;
    c.ChatMenu = &menu;
    c.micBtn = s.micButton;
    c.speakerBtn = s.speakerButton;
    c.textChatBtn = s.textChatButton;
    c.voiceChatBtn = s.voiceChatButton;
    c.textChatScreen = &textPanel;
    c.voiceChatScreen = &voicePanel;
    c.LogoutButton = &logout;
    c.notifySound = AudioClip::silent("voiceLineNotify", 0.3);
    VoiceChatManager* vc = &c;
    s.micButton->get<Button>()->onClick.addForLife(c, [vc] { vc->MicBtnClick(true); });
    s.speakerButton->get<Button>()->onClick.addForLife(c, [vc] { vc->SpeakerBtnClick(true); });
    s.textChatButton->onClick.addForLife(c, [vc] { vc->TextChatBtnClick(); });
    s.voiceChatButton->onClick.addForLife(c, [vc] { vc->AudioChatBtnClick(); });
    logout.onClick.addForLife(c, [vc] { vc->LogoutOfVoiceService(); });
    return s;
}

}  // namespace qb
