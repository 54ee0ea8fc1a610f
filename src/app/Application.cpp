#include "app/Application.h"

#include "content/ContentDir.h"
#include "content/ContentLibrary.h"
#include "content/GameSettings.h"
#include "engine/platform/LinkOpener.h"
#include "engine/platform/RecordingLinkBackend.h"
#include "engine/platform/StorePages.h"
#include "engine/platform/SystemLinkBackend.h"
#include "content/SceneCatalog.h"
#include "engine/core/Log.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SdlAudioBackend.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/core/Random.h"
#include "engine/store/DataDir.h"
#include "engine/store/Prefs.h"
#include "game/state/BackStack.h"
#include "game/state/Constant.h"

using namespace engine;

Application::Application() = default;

Application::~Application() {
    runtime_.reset(); // components may still write keys while they go
    if (store_) {
        store_->flush();
        Prefs::use(nullptr);
    }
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
    contentInstalled_ = true;

    dataDir_ = DataDir::resolve(options.dataDir);
    if (dataDir_.empty()) {
        *error = "No data folder: set HOME or XDG_DATA_HOME, or pass --data-dir";
        return false;
    }
    if (!DataDir::ensure(dataDir_, error)) return false;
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
    Constant::reset();
    BackStack::Clear();
    Constant::Package_Name = settings.packageName;
    StorePages::configure(settings.storeLinkFormat, settings.moreGamesUrl);
    LinkOpener::clearHistory();
    if (options.openLinks) LinkOpener::use(std::make_unique<SystemLinkBackend>());
    else LinkOpener::use(std::make_unique<RecordingLinkBackend>());
    Constant::touchControls = settings.touchControls;

    Random::seed(options.seed);
    runtime_ = std::make_unique<Runtime>();
    runtime_->setFrameDelta(options.frameDelta);
    // Order matters: the crowd steps after physics so agents read this step's poses.
    runtime_->addSystem<PhysicsWorld>();
    runtime_->addSystem<NavSystem>();
    if (options.deviceAudio) {
        std::string audioError;
        if (auto device = SdlAudioBackend::open(&audioError)) runtime_->addSystem<AudioSystem>(std::move(device));
        else {
            Log::warning("No sound device (" + audioError + "); playing silently");
            runtime_->addSystem<AudioSystem>();
        }
    } else {
        runtime_->addSystem<AudioSystem>();
    }
    SceneCatalog::registerAll(*runtime_);
    return true;
}

void Application::start() { runtime_->loadSceneNow(SceneCatalog::Startup); }
