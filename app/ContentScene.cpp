/*
 * Puts the content pipeline into a game scene: the managers and parser that fetch campaigns, the
 * screens that show them, and the callbacks through which the pipeline reaches the lobby. The
 * order of calls matters: PrepareContent comes before the scene, BuildContentObjects creates the
 * instances, and BuildContentScreens runs once the lobby exists and hangs views on those
 * instances. Widgets are stored in the fields of the controllers that drive them. Screen texts are
 * registered by key with UITextHolder and pictures join the manager's image lists, so campaign
 * content can replace both.
 */
#include "app/ContentScene.h"

#include "app/LobbyScene.h"
#include "app/MainScene.h"
#include "app/SceneWidgets.h"
#include "content/APIMenuBtnHandler.h"
#include "content/AutoUpdateFromApiCtrl.h"
#include "content/ContentLinks.h"
#include "content/GDRPScreenCtrl.h"
#include "content/InternalAdsCtrl.h"
#include "content/PostDataCtrl.h"
#include "content/PostOfflineDataCtrl.h"
#include "content/RemoteSettingsCtrl.h"
#include "content/SaveStatsOffline.h"
#include "content/ServerRequests.h"
#include "content/UITextHolder.h"
#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "lobby/LobbyManager.h"
#include "platform/net/Reachability.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Texture.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiObjects.h"
#include "platform/video/VideoPlayer.h"

namespace qb {

namespace {

using namespace widgets;

// Layout units of the canvases made here. A 960 wide panel centred on one leaves 60 on each side.
constexpr Vec2 kReference{1080, 1920};
const Color kGreen = Color::rgba8(96, 196, 120);

// An element whose top edge lies yFromTop below its parent's top, centred at x.
RectTransform& element(App& app, const std::string& name, SceneObject& parent, float x, float yFromTop, float w,
                       float h) {
    auto& rt = createElement(app, name, parent, {x, -yFromTop}, {w, h}, {0.5f, 1}, {0.5f, 1});
    // With the pivot on the top edge, the position fixes that edge whatever the height. Buttons
    // 110 high at 0 and 140 are thus 30 apart.
    rt.setPivot({0.5f, 1});
    return rt;
}

Label& label(App& app, const std::string& name, SceneObject& parent, float x, float y, float w, float h,
             const std::string& text, int size, Color color) {
    return caption(element(app, name, parent, x, y, w, h).object(), text, size, color);
}

// The optional last argument hands back the label, for callers that register it for campaign texts
// or change its font.
Button& button(App& app, const std::string& name, SceneObject& parent, float x, float y, float w, float h,
               const std::string& text, Color color, Label** caption = nullptr) {
    auto& rt = element(app, name, parent, x, y, w, h);
    panel(rt.object(), color, h / 2, true);
    auto& b = rt.object().add<Button>();
    // Qualified because the parameter of the same name hides the helper.
    auto& l = widgets::caption(createElement(app, "Text", rt.object(), {0, 0}, {0, 0}, {0, 0}, {1, 1}).object(), text, 44, kInk);
    if (caption) *caption = &l;
    return b;
}

// Builds only the closed field with its caption; the choices are not filled in here. The caption
// lets clicks through, so the panel under it gets them.
Dropdown& dropdown(App& app, const std::string& name, SceneObject& parent, float y) {
    auto& rt = element(app, name, parent, 0, y, 800, 110);
    panel(rt.object(), kPaper, 20, true);
    auto& d = rt.object().add<Dropdown>();
    auto& caption = createElement(app, "Label", rt.object(), {0, 0}, {-40, 0}, {0, 0}, {1, 1}).object().add<Label>();
    caption.setFontSize(44);
    caption.setColor(kInk);
    caption.setAlignment(TextAnchor::MiddleLeft);
    caption.setRaycastTarget(false);
    d.setCaptionText(&caption);
    return d;
}

// Each screen has a canvas of its own, hidden at first, and a full-size picture behind its
// content. Code below fetches that Image without a null test, relying on the panel call here. A
// higher order lies on top: terms 30, update menu 40, question preparation 44, confirmation 45,
// restart 46, server error 47, ads 60.
SceneObject& screen(App& app, const std::string& name, int order, Color color) {
    Canvas& c = createCanvas(app, name, kReference, 0.5f);
    c.setSortingOrder(order);
    panel(c.object(), color, 0, true);
    c.object().setActive(false);
    return c.object();
}

// A built-in picture standing for a campaign picture the scene may show: the stored picture of
// the same base name replaces it.
std::shared_ptr<Sprite> builtIn(const std::string& name, Color color) {
    auto texture = std::make_shared<Texture>(4, 4, color);
    auto sprite = Sprite::whole(texture);
    sprite->setName(name);
    return sprite;
}

// The terms download runs on the terms screen's controller, whose scene may be rebuilt while
// the catalogue's download (which survives the reload) waits for it: the wait asks for the
// controller anew each time.
Routine downloadTerms() {
    auto* t = GDRPScreenCtrl::Instance();
    if (!t) co_return;
    auto handle = t->startRoutine(t->DownloadGdrpDataFromServer());
    // The instance test has to come first: once the scene is rebuilt, t may no longer exist, and
    // the short circuit keeps it from being used. In that case the wait just ends; the download is
    // not started again on the new controller.
    co_await waitUntil([t, handle] { return GDRPScreenCtrl::Instance() != t || !t->isRoutineRunning(handle); });
}

// Creates the hidden sub-menu, the update panel and its popups, and stores the pieces the manager
// has to reach in m.view. Click handlers look the parser up at click time and skip it when there
// is none, since it is a separate object. Without a hidden target the menu is still built, but
// gets no tap handler to open it.
void buildUpdateMenu(App& app, UpdateAPIManager& m, SceneObject* hiddenTarget) {
    auto& menu = screen(app, "UpdateMenuCanvas", 40, Color{0, 0, 0, 0});
    // This canvas is left active as the parent of separately hidden pieces, so its transparent
    // full-screen picture must not swallow clicks meant for the lobby beneath.
    menu.get<Image>()->setRaycastTarget(false);
    menu.setActive(true);
    auto& v = m.view;

    // The sub-menu: three buttons that slide in below the hidden target.
    auto& sub = element(app, "ApiSubMenu", menu, 300, 220, 420, 420).object();
    auto& change = button(app, "ChangeContentBtn", sub, 0, 0, 420, 110, "Change content", kPaper);
    auto& update = button(app, "UpdateContentBtn", sub, 0, 140, 420, 110, "Update content", kPaper);
    auto& reset = button(app, "SetDefaultBtn", sub, 0, 280, 420, 110, "Reset to defaults", kPaper);
    for (auto* b : {&change, &update, &reset}) {
        b->object().setActive(false);
        m.apiSettingSubMenuBtnsToMove.emplace_back(b->object());
    }
    change.onClick.addForLife(m, [mm = &m] { mm->ClickOpenContentChangeMenu(); });
    update.onClick.addForLife(m, [mm = &m] { mm->ClickOpenUpdateMenu(); });
    reset.onClick.addForLife(m, [mm = &m] {
        mm->APISubMenuAnimateBtnClick();
        if (auto* parser = UpdateDataParser::Instance()) parser->SetToDefault();
    });
    v.setDefaultApiMenuBtn = reset;
    if (hiddenTarget) {
        auto& taps = hiddenTarget->add<APIMenuBtnHandler>();
        // This callback lives on the lobby's object and is not tied to the manager's life, so it
        // holds a checked reference: a tap after the manager is gone does nothing.
        taps.onTapClick = [mm = Ref<UpdateAPIManager>(m)] {
            if (auto* x = mm.get()) x->APISubMenuAnimateBtnClick();
        };
        if (auto* img = hiddenTarget->get<Image>()) img->setRaycastTarget(true);
    }

    // The menu panel: the update view and the content-change view share it.
    auto& panelObj = element(app, "UpdateMenu", menu, 0, 360, 960, 1100).object();
    panel(panelObj, kPanel, 40, true);
    panelObj.setActive(false);
    v.updateMenuGO = panelObj;
    label(app, "Title", panelObj, 0, 40, 900, 100, "Content", 72, kGold);
    auto& heading = label(app, "SelectYourContent", panelObj, 0, 160, 900, 80, "Select your content", 44, Color::white());
    v.selectYourContentTextGO = heading.object();
    auto& campaigns = dropdown(app, "CampaignDropdown", panelObj, 260);
    auto& languages = dropdown(app, "LanguageDropdown", panelObj, 400);
    m.BindDropdowns(&campaigns, &languages);
    Label* updateCaption = nullptr;
    auto& apiUpdate = button(app, "APIUpdateBtn", panelObj, 0, 560, 600, 130, "Download", kGold, &updateCaption);
    // Registered under a key, the two labels can take the campaign's wording. Without a text
    // holder they keep the words given above.
    if (auto* texts = UITextHolder::Instance()) {
        texts->AddLabel("selectYourContentTxt", heading);
        texts->AddLabel("updateContentBtnTxt", *updateCaption);
    }
    // Asks for confirmation only; the Yes and No buttons further down pass the answer to the
    // parser.
    apiUpdate.onClick.addForLife(m, [] {
        if (auto* parser = UpdateDataParser::Instance()) parser->ShowHideDownloadConfirmation(true);
    });
    v.APIUpdateBtn = apiUpdate;
    auto& status = label(app, "DownloadStatusTxt", panelObj, 0, 740, 900, 90, "", 40, Color::white());
    status.object().setActive(false);
    v.downloadStatusTxt = status;
    auto& bar = element(app, "ProgressBar", panelObj, 0, 860, 860, 50).object();
    panel(bar, kNight, 25);
    auto& fill = panel(element(app, "Fill", bar, 0, 0, 860, 50).object(), kGreen, 25);
    // As a horizontally filled picture the bar shows progress as a fraction: 0.5 covers 430 of its
    // 860 units. It starts empty.
    fill.setType(ImageType::Filled);
    fill.setFillMethod(FillMethod::Horizontal);
    fill.setFillAmount(0);
    v.downProgressImgObj = fill;
    auto& close = button(app, "CloseApiMenuBtn", panelObj, 0, 960, 400, 100, "Close", kPaper);
    close.onClick.addForLife(m, [mm = &m, p = Ref<SceneObject>(panelObj)] { mm->CloseBtnClick(p.get()); });
    v.closeApiMenuBtn = close;
    // Child of the menu canvas and not of the panel, as are the error line and the alert sign, so
    // these can show while the panel is closed.
    auto& note = label(app, "CampaignSelectionMsg", menu, 0, 1500, 1000, 90, "", 40, kGold);
    note.object().setActive(false);
    v.campaignSelectionMsgTxt = note;
    auto& campaignError = label(app, "CampaignErrorMsg", menu, 0, 1600, 1000, 90, "", 40, kRed);
    campaignError.object().setActive(false);
    v.campaignErrorMsgTxt = campaignError;
    auto& alert = element(app, "ApiAlertSign", menu, 440, 40, 60, 60).object();
    panel(alert, kRed, 30);
    alert.setActive(false);
    v.apiAlertSignGO = alert;

    // The download confirmation.
    auto& confirm = screen(app, "DownloadConfirmationScreen", 45, Color{0, 0, 0, 0.6f});
    auto& box = element(app, "Box", confirm, 0, 700, 900, 400).object();
    panel(box, kPaper, 30);
    label(app, "Text", box, 0, 60, 860, 160, "Download the newest content now?", 48, kInk);
    button(app, "Yes", box, -200, 260, 300, 100, "Yes", kGold).onClick.addForLife(m, [] {
        if (auto* parser = UpdateDataParser::Instance()) parser->DownloadConfirmationInputResult(true);
    });
    button(app, "No", box, 200, 260, 300, 100, "No", kPaper).onClick.addForLife(m, [] {
        if (auto* parser = UpdateDataParser::Instance()) parser->DownloadConfirmationInputResult(false);
    });
    v.downloadConfirmationScreenGO = confirm;

    // The restart popup.
    auto& restart = screen(app, "RestartScreen", 46, kNight);
    auto& restartText = label(app, "DownldCompleteRestartTxt", restart, 0, 700, 960, 200,
                              "Restart the game to use the new content.", 52, Color::white());
    v.restartScreen = restart;
    v.downldCompleteRestartTxtGO = restartText;
    Label* restartCaption = nullptr;
    button(app, "RestartBtn", restart, -220, 1000, 380, 120, "Restart", kGold, &restartCaption)
        .onClick.addForLife(m, [mm = &m] { mm->RestartApplication(); });
    button(app, "QuitBtn", restart, 220, 1000, 380, 120, "Quit", kPaper)
        .onClick.addForLife(m, [mm = &m] { mm->QuitApplication(); });
    if (auto* texts = UITextHolder::Instance()) texts->AddLabel("restartBtnTxt", *restartCaption);

    // The server-error popup.
    auto& error = screen(app, "ServerErrorPopup", 47, Color{0, 0, 0, 0.6f});
    auto& errorBox = element(app, "Box", error, 0, 640, 940, 560).object();
    panel(errorBox, kPaper, 30);
    v.serverErrorMsgPopup = error;
    v.serverErrorMsgTxt = label(app, "ServerErrorMsgTxt", errorBox, 0, 40, 900, 320, "", 42, kInk);
    // Close spans -180 to 180 and overlaps both Retry (-400 to -40) and Restart (40 to 400). The
    // layout therefore suits either Close alone or the other pair, and the manager gets the three
    // objects separately to switch them.
    auto& closeErr = button(app, "CloseBtn", errorBox, 0, 420, 360, 110, "Close", kGold);
    closeErr.onClick.addForLife(m, [mm = &m] { mm->HideServerErrorPopup(); });
    v.closeServerErrorPopupBtn = closeErr.object();
    auto& retry = button(app, "RetryBtn", errorBox, -220, 420, 360, 110, "Retry", kGold);
    // Searches for the launch check at each click, so a missing one just makes the click do
    // nothing. The app is captured by reference and must outlive the manager.
    retry.onClick.addForLife(m, [&app] {
        if (auto* check = app.findComponent<AutoUpdateFromApiCtrl>()) check->RecallAutoUpdate();
    });
    v.retryFromServerErrorPopupBtn = retry.object();
    auto& restartErr = button(app, "RestartBtn", errorBox, 220, 420, 360, 110, "Restart", kPaper);
    restartErr.onClick.addForLife(m, [mm = &m] { mm->RestartApplication(); });
    v.restartFromServerErrorPopupBtn = restartErr.object();

    // The screen shown while question files are written again.
    auto& extra = screen(app, "ExtraDownloadingScreen", 44, kNight);
    label(app, "Text", extra, 0, 860, 960, 200, "Preparing the questions...", 56, Color::white());
    v.extraDownloadScreenGO = extra;
    // These full-screen pictures join the list of backgrounds, so a campaign's background reaches
    // the two screens as well.
    m.images.backgrounds.emplace_back(*extra.get<Image>());
    m.images.backgrounds.emplace_back(*restart.get<Image>());
}

// Builds both text views and points the controller's fields at them; then, if the registration
// form supplies a holder, adds the buttons that open them. The fallback texts stay in place until
// the controller writes others.
void buildTermsViews(App& app, GDRPScreenCtrl& terms, SceneObject* consentHolder) {
    auto& canvas = screen(app, "GDPRCanvas", 30, kNight);
    terms.GDPRCanvas = canvas;
    auto view = [&](const char* name, const char* title, const std::string& fallback, Ref<TextGraphic>& text,
                    Ref<SceneObject>& viewRef, bool terms_) {
        auto& o = element(app, name, canvas, 0, 0, 1080, 1920).object();
        o.setActive(false);
        label(app, "Title", o, 0, 120, 1000, 120, title, 72, kGold);
        auto& body = label(app, "Text", o, 0, 280, 960, 1300, fallback, 36, Color::white());
        body.setAlignment(TextAnchor::UpperLeft);
        text = body;
        viewRef = o;
        // The click handler outlives this lambda and the function around it, so it copies the
        // pointer and the flag instead of capturing by reference.
        auto* t = &terms;
        button(app, "CloseBtn", o, 0, 1680, 400, 110, "Close", kGold).onClick.addForLife(terms, [t, terms_] {
            if (terms_) t->CloseTermsOfUseScreen();
            else t->ClosePrivacyPolicyScreen();
        });
    };
    view("TermsOfUseView", "Terms of use", "The terms of use are not available yet.", terms.termsAndConditionsText,
         terms.termsOfUseTextViewGO, true);
    view("PrivacyPolicyView", "Privacy policy", "The privacy policy is not available yet.",
         terms.privacyPolicyText, terms.privacyPolicyTextViewGO, false);
    if (!consentHolder) return;
    auto* t = &terms;
    Label* termsCaption = nullptr;
    Label* privacyCaption = nullptr;
    button(app, "TermsBtn", *consentHolder, -200, 115, 360, 70, "Terms of use", kPaper, &termsCaption)
        .onClick.addForLife(terms, [t] { t->OpenTermsOfUseScreen(); });
    button(app, "PrivacyBtn", *consentHolder, 200, 115, 360, 70, "Privacy policy", kPaper, &privacyCaption)
        .onClick.addForLife(terms, [t] { t->OpenPrivacyPolicyScreen(); });
    termsCaption->setFontSize(34);
    privacyCaption->setFontSize(34);
    if (auto* texts = UITextHolder::Instance()) {
        texts->AddLabel("termsOfUseBtnTxt", *termsCaption);
        texts->AddLabel("privacyPolicyBtnTxt", *privacyCaption);
        // The consent line beside the box is the privacy label.
        if (auto* line = consentHolder->findChild("ConsentText"))
            if (auto* l = line->get<Label>()) {
                l->setBestFit(true);  // the campaign's line may be longer than the scene's
                texts->privacyRichText = *l;
            }
    }
}

}  // namespace

// Lays out the ad card for the controller. Picture, text and video occupy the same part of the
// card and all start hidden, so the controller can reveal the one that fits the ad. Call it after
// the content objects exist: the title's key and the backdrop's place among the backgrounds are
// skipped when their owners are missing.
void BuildAdOverlay(App& app, InternalAdsCtrl& ads) {
    auto& canvas = screen(app, "AdsCanvas", 60, Color{0, 0, 0, 0.55f});
    ads.adCanvasGO = canvas;
    auto& card = element(app, "AdCard", canvas, 0, 360, 960, 1200).object();
    panel(card, kPanel, 40);
    auto* texts = UITextHolder::Instance();
    auto& title = label(app, "AdTitle", card, 0, 40, 900, 100, "A tip for you", 60, kGold);
    if (texts) texts->AddLabel("adTitleTxt", title);
    auto& img = panel(element(app, "AdImage", card, 0, 180, 800, 800).object(), Color::white(), 20);
    img.setPreserveAspect(true);
    img.object().setActive(false);
    ads.adImg = img;
    auto& text = label(app, "AdText", card, 0, 200, 880, 760, "", 52, Color::white());
    text.object().setActive(false);
    ads.adText = text;
    auto& surface = element(app, "VideoAdTexture", card, 0, 180, 880, 660).object();
    auto& surfaceImg = panel(surface, Color::white());
    surfaceImg.setPreserveAspect(true);
    surface.setActive(false);
    ads.videoAdTextureGO = surface;
    // The player sits under the controller's object, not under the canvas, so hiding the canvas
    // does not deactivate it. Its frames go to the surface's picture.
    auto& player = app.createObject("AdMediaPlayer", &ads.object()).add<VideoPlayer>();
    player.setTargetImage(&surfaceImg);
    ads.adMediaPlayer = player;
    if (auto* m = UpdateAPIManager::Instance()) m->images.backgrounds.emplace_back(*canvas.get<Image>());
}

void PrepareContent(App& app, const std::string& baseAddress) {
    app.service<ServerRequests>().setBaseAddress(baseAddress);
    app.service<Reachability>().setMode(ReachabilityMode::Always);
}

void BuildContentObjects(App& app, const LobbySceneValues& lobby) {
    auto& links = app.service<ContentLinks>();
    // The lobby values are written first, so they are in place before a component added below can
    // read them.
    links.distributionModel = lobby.distributionModel;
    links.gameNameForAPIServer = lobby.gameNameForAPIServer;
    auto& menu = app.createObject("UpdateAPIManager");
    menu.add<UITextHolder>();
    menu.add<UpdateAPIManager>();
    menu.add<AutoUpdateFromApiCtrl>();
    app.createObject("UpdateDataParser").add<UpdateDataParser>();
}

void BuildContentScreens(App& app, const LobbySceneParts& lobby) {
    // Instance() answers for the App in scope, and one process may run several, as the demo does
    // with an App per player.
    App::Scope scope(app);
    auto* m = UpdateAPIManager::Instance();
    auto* texts = UITextHolder::Instance();
    auto& links = app.service<ContentLinks>();
    SceneObject* reg = lobby.registrationCanvas;
    if (m) {
        // The logo must stay first, because the splash picture below takes element 0.
        m->imgsOther = {builtIn("Logo", kGold), builtIn("Background", kNight), builtIn("Splash", kNight),
                        builtIn("Tutorial", kPanel)};
        buildUpdateMenu(app, *m, reg ? reg->findChild("ApiSettingBtn") : nullptr);
        if (lobby.splashCanvas) m->images.splashScreenBackground = *lobby.splashCanvas->get<Image>();
        if (reg) m->images.backgrounds.emplace_back(*reg->get<Image>());
        if (lobby.splashCanvas) {
            auto& logo = element(app, "Logo", *lobby.splashCanvas, 0, 420, 360, 360).object();
            auto& img = panel(logo, Color::white());
            img.setSprite(m->imgsOther[0]);
            img.setPreserveAspect(true);
            m->images.logos.emplace_back(img);
        }
        // links is a service of the App and may be called after this scene's objects are gone, so
        // its callbacks look up the current instance or hold a checked reference instead of
        // keeping plain pointers to them.
        links.refreshCampaignImages = [] {
            if (auto* mm = UpdateAPIManager::Instance()) {
                mm->UpdateLogoImages();
                mm->UpdateSplashImages();
                mm->UpdateBackgroundImages();
                mm->UpdateTutorialGameImage();
            }
        };
    }
    // The splash carries the campaign's title.
    if (texts && lobby.splashCanvas)
        if (auto* title = lobby.splashCanvas->findChild("Title"))
            if (auto* l = title->get<Label>()) texts->AddLabel("splashTitleTxt", *l);
    if (auto* terms = lobby.consent) {
        buildTermsViews(app, *terms, reg ? reg->findChild("GDPRHolder") : nullptr);
        links.initTermsTexts = [t = Ref<GDRPScreenCtrl>(*terms)] {
            if (auto* c = t.get()) c->init();
        };
        links.downloadTermsTexts = [] { return downloadTerms(); };
        // Must follow buildTermsViews, which sets the controller's text fields. The pipeline can
        // run it again later through the hook above.
        terms->init();
    }
    if (auto* ads = app.findComponent<InternalAdsCtrl>(true)) BuildAdOverlay(app, *ads);

    LobbyManager* lm = lobby.lobby;
    // With no lobby, or once it is gone, this answers false and the next two hooks do nothing.
    links.regFillDataPopupShown = [lm = Ref<LobbyManager>(lm)] {
        auto* l = lm.get();
        return l && l->registrationDataFillPopup && l->registrationDataFillPopup->activeSelf();
    };
    links.showHideRegFillDataPopup = [lm = Ref<LobbyManager>(lm)](bool show) {
        if (auto* l = lm.get()) l->ShowHideRegFillDataPopup(show);
    };
    links.restartScene = [lm = Ref<LobbyManager>(lm)] {
        if (auto* l = lm.get()) l->RestartScene();
    };
    // Holding the app by reference is enough, since links belongs to it.
    links.quitApplication = [&app] { app.quit(); };

    auto& keep = app.createObject("ContentFolders");
    keep.add<PostOfflineDataCtrl>();
    keep.add<SaveStatsOffline>();
    auto& remote = keep.add<RemoteSettingsCtrl>();
    remote.environmentId = links.remoteSettingsEnvironmentId;
}

}  // namespace qb
