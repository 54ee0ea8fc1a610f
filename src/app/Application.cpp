/*
 * Builds up one running game in init, launches its first scene in start and takes it all down in
 * the destructor. init goes from what can fail to what depends on it: content, data folder, log,
 * key store and settings come first, then the runtime with its systems and scenes. Much of what it
 * sets is process-wide (Prefs, ContentLibrary, Constant, UserSettings), so the destructor must
 * detach whatever points into this object. When init returns false, the steps already done stay in
 * place until then.
 */
#include "app/Application.h"

#include "content/ContentDir.h"
#include "content/ContentLibrary.h"
#include "content/GameSettings.h"
#include "engine/ads/AdLog.h"
#include "engine/platform/LinkOpener.h"
#include "engine/platform/RecordingLinkBackend.h"
#include "engine/platform/StorePages.h"
#include "engine/platform/UserSettings.h"
#include "engine/platform/SystemLinkBackend.h"
#include "content/SceneCatalog.h"
#include "engine/core/Log.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SdlAudioBackend.h"
#include "engine/nav/NavSystem.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/core/Random.h"
#include "engine/store/DataDir.h"
#include "engine/store/Prefs.h"
#include "game/ads/AdsCallingManager.h"
#include "game/services/Analytics.h"
#include "game/services/AnalyticsSystem.h"
#include "game/promo/PromoCache.h"
#include "game/promo/PromoSettings.h"
#include "game/state/BackStack.h"
#include "game/state/Constant.h"

using namespace engine;

Application::Application() = default;

// Also runs after an init that stopped early, so store_ and contentInstalled_ tell which installs
// there are to undo.
Application::~Application() {
    runtime_.reset(); // components may still write keys while they go
    Analytics::stop();
    HttpClient::shutdown(); // no callback may run into a gone scene
    // Prefs was given a bare pointer to this store, and store_ itself is freed only after this
    // body ends, so Prefs has to let go here.
    if (store_) {
        store_->flush();
        Prefs::use(nullptr);
    }
    UserSettings::reset(); // its hooks point here
    Log::closeFile();
    if (contentInstalled_) ContentLibrary::use(nullptr);
}

bool Application::init(const AppOptions& options, std::string* error) {
    Log::setStderrEnabled(options.logToStderr);
    // Every content file is read and checked here, before any folder is made or window
    // opened; scenes are later built from what was read and cannot meet a bad file.
    contentDir_ = ContentDir::resolve(options.contentDir, error);
    if (contentDir_.empty()) return false;
    auto content = ContentLibrary::load(contentDir_, error);
    if (!content) return false;
    ContentLibrary::use(std::move(content));
    // Set only after the library is installed, so a failed load leaves the destructor nothing to
    // remove.
    contentInstalled_ = true;

    dataDir_ = DataDir::resolve(options.dataDir);
    if (dataDir_.empty()) {
        *error = "No data folder: set HOME or XDG_DATA_HOME, or pass --data-dir";
        return false;
    }
    if (!DataDir::ensure(dataDir_, error)) return false;
    // Running without a log file is accepted with a warning, whereas a missing data folder or key
    // store ends init.
    if (!Log::openFile(DataDir::logPath(dataDir_))) Log::warning("Cannot write the log file " + DataDir::logPath(dataDir_));

    store_ = KeyStore::open(DataDir::storePath(dataDir_), error);
    if (!store_) return false;
    Prefs::use(store_.get());

    GameSettings settings;
    std::string settingsError;
    const std::string baseSettings = GameSettings::baseFileIn(contentDir_);
    if (!GameSettings::load(baseSettings, dataDir_ + "/settings.json", settings, &settingsError)) {
        *error = settingsError;
        return false;
    }
    // Has to come before the assignments to Constant below, or the reset could wipe them.
    Constant::reset();
    BackStack::Clear();
    Constant::Package_Name = settings.packageName;
    StorePages::configure(settings.storeLinkFormat, settings.moreGamesUrl);
    LinkOpener::clearHistory();
    if (options.openLinks) LinkOpener::use(std::make_unique<SystemLinkBackend>());
    else LinkOpener::use(std::make_unique<RecordingLinkBackend>());
    Constant::touchControls = settings.touchControls;
    AdLog::openFile(dataDir_ + "/ads.jsonl");
    AdsCallingManager::configure(settings.adsUrl, settings.adsUrl2, settings.adsPingUrl);
    Analytics::start(dataDir_, settings.analytics, settings.analyticsUrl);
    // The facade passes its analytics operations on unchanged.
    AdsCallingManager::forwardAnalyticsTo([](const std::string& op, const engine::Args& args) { Analytics::operation(op, args); });
    PromoSettings::current() = {settings.promoIconLinksUrl, settings.promoIconImageUrls, settings.houseAdFeedUrl,
                                settings.houseAdImage1Url, settings.houseAdImage2Url, settings.packageName};
    PromoCache::useFolder(dataDir_ + "/promo");

    // The player's machine settings, for the game's settings screen through UserSettings.
    std::string userError;
    if (!settings_.load(dataDir_, &userError)) Log::warning(userError + " (using defaults; the file is left as it is)");
    // The player's choice overrides the game setting assigned earlier; when parseShow gives no
    // value, the game setting stands.
    if (auto show = TouchDrivingControls::parseShow(settings_.touchControls)) Constant::touchControls = *show;
    UserSettings::reset();
    UserSettings::Values values;
    values.width = settings_.width;
    values.height = settings_.height;
    values.fullscreen = settings_.fullscreen;
    values.quality = settings_.quality;
    values.masterVolume = settings_.masterVolume;
    values.musicVolume = settings_.musicVolume;
    values.effectsVolume = settings_.effectsVolume;
    values.touchControls = settings_.touchControls;
    // Copies the changed values into settings_ before saving, so settings_ holds them even when
    // save returns false. The lambda captures this, hence the UserSettings reset in the
    // destructor.
    UserSettings::install(values, [this](const UserSettings::Values& v, std::string* why) {
        settings_.width = v.width;
        settings_.height = v.height;
        settings_.fullscreen = v.fullscreen;
        settings_.quality = v.quality;
        settings_.masterVolume = v.masterVolume;
        settings_.musicVolume = v.musicVolume;
        settings_.effectsVolume = v.effectsVolume;
        settings_.touchControls = v.touchControls;
        return settings_.save(dataDir_, why);
    }, dataDir_ + "/bindings.json");

    // Seeded before any system or scene exists, so their draws from Random follow from
    // options.seed.
    Random::seed(options.seed);
    runtime_ = std::make_unique<Runtime>();
    runtime_->setFrameDelta(options.frameDelta);
    // Order matters: the crowd steps after physics so agents read this step's poses.
    runtime_->addSystem<PhysicsWorld>();
    runtime_->addSystem<NavSystem>();
    runtime_->addSystem<HttpSystem>();
    if (options.deviceAudio) {
        std::string audioError;
        // A null device means opening failed with the reason in audioError; an AudioSystem is
        // still added, so later lookups find one either way.
        if (auto device = SdlAudioBackend::open(&audioError)) runtime_->addSystem<AudioSystem>(std::move(device));
        else {
            Log::warning("No sound device (" + audioError + "); playing silently");
            runtime_->addSystem<AudioSystem>();
        }
    } else {
        runtime_->addSystem<AudioSystem>();
    }
    // Dereferences runtime_ without a check, so it may run only while the runtime exists. The
    // audio system is looked up on each call.
    UserSettings::addApplyHook([this](const UserSettings::Values& v) {
        if (auto* audio = runtime_->getSystem<AudioSystem>()) {
            audio->setMasterVolume(v.masterVolume);
            audio->setMusicVolume(v.musicVolume);
            audio->setEffectsVolume(v.effectsVolume);
        }
    });
    runtime_->addSystem<AnalyticsSystem>();
    SceneCatalog::registerAll(*runtime_);
    return true;
}

// Needs an init that returned true: the runtime and the registered scenes come from its last
// steps.
void Application::start() { runtime_->loadSceneNow(SceneCatalog::Startup); }
