#pragma once
// What one simulated phone is: the facts a profile file describes and the state a Handset starts from.
//
// A profile is a JSON object whose sections are all optional; a missing section leaves the defaults
// below (a bare phone with nothing optional fitted). Every key is checked: an unknown key, a value of
// the wrong type or out of range is refused with an error that names the field ("screen.scale: ...").
// profiles/README.md documents the format with examples.
//
// The same reader applies partial updates (Handset::apply, scenario steps): only the keys present
// change; arrays are replaced whole; in the maps of named values (sysctl, deviceInfo.values, gestalt,
// fileSystems, cellular.slots, wifi.join) a null member removes that name.
#include "host/device/RegistryEntry.h"
#include "host/foundation/Clock.h"
#include "host/foundation/ErrorOr.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::device {

enum class Idiom { Phone, Pad };

// The platform's battery states.
enum class BatteryState { Unknown = 0, Unplugged = 1, Charging = 2, Full = 3 };

// The platform's biometry kinds.
enum class BiometryType { None = 0, TouchID = 1, FaceID = 2 };

enum class AddressFamily { IPv4, IPv6, Link };

// Capture-device positions as the platform numbers them.
enum class CameraPosition { Back = 1, Front = 2 };

// Bluetooth central states: 0 unknown, 1 resetting, 2 unsupported, 3 unauthorised, 4 powered off,
// 5 powered on.
inline constexpr int kBluetoothStateUnknown = 0;
inline constexpr int kBluetoothStateResetting = 1;
inline constexpr int kBluetoothStateUnsupported = 2;
inline constexpr int kBluetoothStateUnauthorized = 3;
inline constexpr int kBluetoothStatePoweredOff = 4;
inline constexpr int kBluetoothStatePoweredOn = 5;

// Reachability: -1 unknown, 0 not reachable, 1 cellular, 2 Wi-Fi.
inline constexpr int kReachabilityUnknown = -1;
inline constexpr int kReachabilityNone = 0;
inline constexpr int kReachabilityCellular = 1;
inline constexpr int kReachabilityWiFi = 2;

// Capture and record permission: 0 not determined, 1 restricted, 2 denied, 3 authorised.
// Location: 0 not determined, 1 restricted, 2 denied, 3 authorised always, 4 authorised when in use.
// Bluetooth: 0 not determined, 1 restricted, 2 denied, 3 allowed.
inline constexpr int kPermissionNotDetermined = 0;
inline constexpr int kPermissionRestricted = 1;
inline constexpr int kPermissionDenied = 2;
inline constexpr int kPermissionAuthorized = 3;
inline constexpr int kLocationAuthorizedAlways = 3;
inline constexpr int kLocationAuthorizedWhenInUse = 4;

struct Identity {
    std::string modelIdentifier;          // the "hw.machine" value, e.g. "iPhone12,1"
    std::string marketingName;            // what the box says; the application derives its own
    std::string model = "iPhone";         // the device object's model text ("iPhone", "iPad", "iPod touch")
    std::string systemName = "iOS";
    std::string systemVersion = "16.0";
    Idiom idiom = Idiom::Phone;
    std::string deviceName = "iPhone";
    std::optional<std::string> imei;
    std::optional<std::string> serialNumber;
    std::optional<std::string> udid;
    std::optional<std::string> vendorIdentifier; // nothing until the phone has been unlocked once
    // The phone's preferred languages, the most preferred first (the system settings' list).
    std::vector<std::string> preferredLanguages{"zh-Hans-CN"};
    // The region of the system settings, a country code: the current locale's country.
    std::string region = "CN";
};

// The private device-information query of the device object.
struct DeviceInformation {
    // Which of "deviceInfoForKey:" and "_deviceInfoForKey:" the device object answers.
    bool respondsToPublicName = true;
    bool respondsToPrivateName = false;
    std::map<std::string, nlohmann::json, std::less<>> values; // "ModelNumber", "DeviceColor", ...
};

// The answer of a file-system statistics query.
struct FileSystemStats {
    std::uint64_t blockSize = 4096;
    std::uint64_t blocks = 0;
    std::uint64_t freeBlocks = 0;

    std::uint64_t totalBytes() const { return blockSize * blocks; }
    std::uint64_t freeBytes() const { return blockSize * freeBlocks; }
    bool operator==(const FileSystemStats&) const = default;
};

struct GraphicsInfo {
    std::string renderer;                 // e.g. "Apple A13 GPU"
    std::string vendor;                   // e.g. "Apple Inc."
    std::vector<int> apiVersions{2, 3};   // rendering-context versions that can be created
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Screen {
    Size points{375, 667};                // portrait bounds
    double scale = 2;
    Size nativePixels{750, 1334};         // portrait native bounds
    double nativeScale = 2;
    Size currentMode{750, 1334};          // the screen's current mode in pixels
    double brightness = 0.5;              // 0..1
    bool forceTouch = false;
    double statusBarHeight = 20;          // points
    // Points of the portrait screen's edges that the bars, the sensor housing and the home indicator cover.
    double safeAreaTop = 20;
    double safeAreaLeft = 0;
    double safeAreaBottom = 0;
    double safeAreaRight = 0;
    // Areas of the digitiser that feel no finger: [x, y, width, height] in points, each.
    std::vector<std::array<double, 4>> deadZones;
};

struct Vector3 {
    double x = 0;
    double y = 0;
    double z = 0;
    bool operator==(const Vector3&) const = default;
};

struct Sensors {
    bool accelerometer = false;
    bool gyroscope = false;
    bool magnetometer = false;
    bool deviceMotion = false;
    bool proximity = false;
    bool stepCounting = false;
    bool heading = false;             // heading hardware for the location services
    bool ambientLight = false;        // seen only through the front camera's exposure
    Vector3 acceleration{0, 0, -1};   // in g, phone lying face up
    Vector3 rotationRate;             // rad/s
    Vector3 magneticField{0, 30, -40};// microtesla
    // Noise of each sample around the reading: uniform within +/- this much on every axis, drawn from
    // one generator per sensor seeded with noiseSeed (the same profile gives the same samples).
    Vector3 noise;                    // accelerometer, in g
    Vector3 gyroscopeNoise;           // rad/s
    Vector3 magnetometerNoise;        // microtesla
    std::uint32_t noiseSeed = 1;
    // Faulty sensors: a stuck proximity sensor never changes its state; a stuck accelerometer reports
    // its reading whatever the phone does (no shake, no noise); a stuck light sensor meters the room's
    // light whatever reaches the front camera (its picture still darkens under a hand).
    bool proximityStuck = false;
    bool accelerometerStuck = false;
    bool ambientLightStuck = false;
};

struct Location {
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    double horizontalAccuracy = 5;   // negative: invalid
    double verticalAccuracy = 5;     // negative: no altitude
    double speed = -1;
    double course = -1;
    bool operator==(const Location&) const = default;
};

struct Heading {
    double magneticHeading = 0;      // degrees; negative: invalid
    double trueHeading = 0;
    double headingAccuracy = 5;
    bool operator==(const Heading&) const = default;
};

// One step of a scripted stream, at its time after updates start: a fix (or heading), a failure with
// the platform's error code, or (headings only) a calibration need that asks the delegate.
struct LocationStep {
    Seconds at{0};
    std::optional<Location> fix;
    std::optional<int> error;
    bool operator==(const LocationStep&) const = default;
};

struct HeadingStep {
    Seconds at{0};
    std::optional<Heading> heading;
    std::optional<int> error;
    bool calibration = false;
    bool operator==(const HeadingStep&) const = default;
};

struct LocationFacts {
    bool servicesEnabled = true;
    std::optional<Location> fix;      // delivered when updates start
    Seconds fixDelay{1.0};
    // When set, the fix comes again every interval after the first while updates run.
    std::optional<Seconds> fixInterval;
    std::vector<LocationStep> fixes;  // further steps, in time order
    std::optional<Heading> heading;   // delivered when heading updates start
    Seconds headingDelay{0.5};
    std::vector<HeadingStep> headings;
};

// One step of the state reports that a newly made Bluetooth central receives.
struct BluetoothStep {
    Seconds after{0};                 // since the central was made
    int state = kBluetoothStatePoweredOn;
    bool operator==(const BluetoothStep&) const = default;
};

struct WifiJoinOutcome {
    int code = 0;                     // 0 success, 7 user denied, 8 internal error, 13 already associated, ...
    bool connects = true;             // whether the phone ends up on the network
    bool operator==(const WifiJoinOutcome&) const = default;
};

struct Wifi {
    // The Wi-Fi switch of the settings: off, the phone has no network name and no en0 address.
    bool enabled = true;
    std::vector<std::string> supportedInterfaces{"en0"}; // empty: the query reports none
    std::optional<std::string> ssid;
    std::optional<std::string> bssid;
    // Outcomes of joins by SSID ("*" for any other), used in order; the last one repeats.
    std::map<std::string, std::vector<WifiJoinOutcome>, std::less<>> join;
};

struct NetworkInterface {
    std::string name;                 // "en0", "pdp_ip0", ...
    AddressFamily family = AddressFamily::IPv4;
    std::string address;              // numeric text; empty for a link entry
    std::string netmask;              // IPv4 entries: the dotted mask ("255.255.255.0"); may be empty
    bool up = true;
    bool running = true;
    bool loopback = false;
    std::uint32_t inputBytes = 0;     // link entries: traffic counters
    std::uint32_t outputBytes = 0;
    bool operator==(const NetworkInterface&) const = default;
};

struct Icmp {
    bool gatewayAnswers = true;
    std::vector<std::string> answering;       // further addresses that answer echo requests
    std::map<std::string, std::string, std::less<>> hosts; // names that resolve, to addresses
    Seconds roundTrip{0.004};
    // Where the echo requests to every answering address really go (this machine's loopback).
    std::string loopback = "127.0.0.1";
};

// Whether traffic gets through each path (a broken modem passes none over cellular).
struct DataPaths {
    bool wifi = true;
    bool cellular = true;
    bool operator==(const DataPaths&) const = default;
};

struct Network {
    std::vector<NetworkInterface> interfaces;
    DataPaths paths;
    std::optional<std::string> gateway;       // the IPv4 default route's gateway
    bool routingTableReadable = true;
    int reachability = kReachabilityNone;
    Icmp icmp;
};

struct Carrier {
    std::optional<std::string> carrierName;
    std::optional<std::string> mobileCountryCode;
    std::optional<std::string> mobileNetworkCode;
    std::optional<std::string> isoCountryCode;
    bool allowsVOIP = true;
    bool operator==(const Carrier&) const = default;
};

struct Cellular {
    // The cellular-data switch of the settings.
    bool dataEnabled = true;
    std::optional<std::string> radioAccessTechnology; // e.g. "CTRadioAccessTechnologyLTE"
    std::optional<Carrier> subscriberCarrier;
    // One carrier per SIM slot, by the slot's identifier; nothing when the query answers nil.
    std::optional<std::map<std::string, Carrier, std::less<>>> slots;
};

struct Biometrics {
    BiometryType type = BiometryType::None;
    bool contextAvailable = true;             // false: no authentication context can be made
    std::optional<int> canEvaluateError = -6; // nothing: the policy can be evaluated
    std::optional<int> evaluationError;       // nothing: evaluation succeeds
};

struct Keys {
    double outputVolume = 0.5;                // 0..1, moved by 1/16 per volume key press
    bool muted = false;                       // the mute switch
    bool locked = false;
    // Keys that do nothing when pressed: "volumeUp", "volumeDown", "mute", "power", "home".
    std::vector<std::string> broken;
    // Whether the phone has a Home key; absent: it has one unless its biometry is Face ID.
    std::optional<bool> homeButton;
};

struct Battery {
    BatteryState state = BatteryState::Unplugged;
    double level = 0.8;                       // 0..1
    bool portBroken = false;                  // the charging port: a charger plugged in changes nothing
};

struct PermissionScript {
    int status = kPermissionNotDetermined;
    int answer = kPermissionAuthorized;       // the status after the operator answers the prompt
};

struct Permissions {
    PermissionScript microphone;
    PermissionScript camera;
    PermissionScript location{kPermissionNotDetermined, kLocationAuthorizedWhenInUse};
    PermissionScript bluetooth{kPermissionAuthorized, kPermissionAuthorized};
    // Asked by the first packet to an address of the local network, not by a request of its own.
    PermissionScript localNetwork;
};

struct CameraFormat {
    std::int32_t stillWidth = 0;              // the largest high-resolution still image of the format
    std::int32_t stillHeight = 0;
    bool operator==(const CameraFormat&) const = default;
};

// What a camera is: the platform's device types (the front camera is a wide-angle one at the front).
enum class CameraKind { WideAngle, UltraWide, Telephoto, Front };

// A fault of the lens or module: pictures blurred or spotted, an image that stays black, stills that
// fail while the preview works, or a device that gives no input at all.
enum class LensFault { None, Blurred, Spots, Black, NoStill, NoInput };

// One frame-rate range of the active format, in frames per second.
struct FrameRateRange {
    double minRate = 1;
    double maxRate = 30;
    bool operator==(const FrameRateRange&) const = default;
};

// Focus modes as the platform numbers them.
inline constexpr int kFocusModeLocked = 0;
inline constexpr int kFocusModeAutoFocus = 1;
inline constexpr int kFocusModeContinuousAutoFocus = 2;

struct Camera {
    CameraPosition position = CameraPosition::Back;
    std::vector<CameraFormat> formats;
    bool torch = false;
    bool torchLockFails = false;              // locking the device for configuration fails
    // The extended description ("kind" and the rest); a profile that leaves them out gets what its
    // position suggests (a back wide-angle or a front camera) from the reader.
    CameraKind kind = CameraKind::WideAngle;
    std::string typeName;                     // the platform's device-type name, sent to stations
    std::string name;                         // the localised device name
    std::vector<FrameRateRange> frameRateRanges{{1, 30}};
    std::vector<int> focusModes{kFocusModeLocked, kFocusModeAutoFocus, kFocusModeContinuousAutoFocus};
    bool focusPointOfInterest = true;
    double focusCycle = 0.4;                  // seconds a focus cycle takes; negative: it never ends
    double maxZoom = 16;
    bool flash = false;
    bool torchDead = false;                   // the torch switches on but gives no light
    LensFault lensFault = LensFault::None;
    bool operator==(const Camera&) const = default;
};

const char* cameraKindName(CameraKind kind);
const char* lensFaultName(LensFault fault);

// One output of the acoustic path (loudspeaker, receiver, headphones) or one microphone: what it does
// to the sound that passes it.
struct AudioTransducer {
    double gain = 1.0;          // linear
    double delay = 0.0;         // seconds
    double noise = 0.0;         // amplitude of the white noise it adds (uniform, full scale 1)
    bool broken = false;        // passes nothing
    std::string dataSource;     // microphones: the data source's orientation ("Bottom", "Front", "Back")
};

// The output port types of the route and the microphone names of the acoustic path.
inline constexpr const char* kAudioPortSpeaker = "Speaker";
inline constexpr const char* kAudioPortReceiver = "Receiver";
inline constexpr const char* kAudioPortHeadphones = "Headphones";

struct Audio {
    bool inputAvailable = true;
    std::vector<std::string> outputs{"Speaker"}; // port types of the current route's outputs
    bool sessionFails = false;                // the audio session refuses a category and activation
    // The hardware: its rate, the rates a preferred rate may choose from, the input's channels and the
    // largest render cycle.
    double sampleRate = 44100.0;
    std::vector<double> supportedSampleRates{44100.0, 48000.0};
    int inputChannels = 1;
    int maximumFramesPerSlice = 4096;
    // The acoustic path: outputs by port type, microphones by name, and how much of each output's sound
    // reaches each microphone (output -> microphone -> linear factor).
    std::map<std::string, AudioTransducer, std::less<>> speakers{
        {kAudioPortSpeaker, {1.0, 0.001, 0.0, false, {}}},
        {kAudioPortReceiver, {1.0, 0.0005, 0.0, false, {}}},
        {kAudioPortHeadphones, {1.0, 0.0, 0.0, false, {}}}};
    std::map<std::string, AudioTransducer, std::less<>> microphones{
        {"Bottom", {1.0, 0.0, 0.002, false, "Bottom"}},
        {"Front", {1.0, 0.0, 0.002, false, "Front"}},
        {"Back", {1.0, 0.0, 0.002, false, "Back"}}};
    std::map<std::string, std::map<std::string, double, std::less<>>, std::less<>> coupling{
        {kAudioPortSpeaker, {{"Bottom", 0.3}, {"Front", 0.2}, {"Back", 0.25}}},
        {kAudioPortReceiver, {{"Bottom", 0.1}, {"Front", 0.3}, {"Back", 0.1}}}};
    bool headphonesPlugged = false;
    // Audio-unit calls that fail, by name, with the status they return (e.g. "AUGraphStart": -50).
    std::map<std::string, std::int32_t, std::less<>> failingCalls;
    std::uint32_t noiseSeed = 1;
};

// Signs of a jailbreak, all of them inside the container's simulated root.
struct Jailbreak {
    std::vector<std::string> files;           // absolute paths as the phone sees them
    std::vector<std::string> directories;
    std::map<std::string, std::string, std::less<>> symlinks; // path -> target
    bool forkAllowed = false;
    bool writableOutsideSandbox = false;
};

struct HandsetProfile {
    Identity identity;
    DeviceInformation deviceInfo;
    std::uint64_t physicalMemory = 0;
    std::map<std::string, FileSystemStats, std::less<>> fileSystems;      // by mount point
    std::map<std::string, nlohmann::json, std::less<>> sysctl;            // strings and integers
    std::shared_ptr<const RegistryEntry> registry;                        // nothing: no registry
    std::optional<std::map<std::string, nlohmann::json, std::less<>>> gestalt; // nothing: no library
    std::optional<GraphicsInfo> graphics;                                 // nothing: no GL at all
    std::vector<std::string> fonts;
    Screen screen;
    std::vector<std::string> openableSchemes{"http", "https"};
    // What the user does with a configuration profile the application opens: install it (the phone
    // then answers the profile service) or decline it.
    bool installsProfiles = true;
    std::optional<std::string> pasteboard;
    Battery battery;
    Sensors sensors;
    LocationFacts location;
    std::vector<BluetoothStep> bluetooth{{Seconds(0), kBluetoothStatePoweredOn}};
    Wifi wifi;
    Network network;
    Cellular cellular;
    Biometrics biometrics;
    Keys keys;
    bool nfcReadingAvailable = false;
    Permissions permissions;
    std::vector<Camera> cameras;
    Audio audio;
    Jailbreak jailbreak;

    // Reads a whole profile over the defaults.
    static ErrorOr<HandsetProfile> parse(std::string_view jsonText);
    // Reads a profile file. A file with "base": "<file name>" is the profile of that file (in the same
    // directory, read the same way) with this file's keys applied over it as by overlay.
    static ErrorOr<HandsetProfile> load(const std::filesystem::path& path);
    // Applies the keys present in jsonText to this profile; on error the profile is left unchanged.
    ErrorOr<void> overlay(std::string_view jsonText);
    ErrorOr<void> overlay(const nlohmann::json& patch);
    ErrorOr<void> overlay(const char* jsonText) { return overlay(std::string_view(jsonText)); }
};

// A location fix or a heading written as in a profile (scenario steps and tests inject them so);
// field names the value in error texts.
ErrorOr<Location> parseLocation(const nlohmann::json& json, std::string_view field = "location");
ErrorOr<Heading> parseHeading(const nlohmann::json& json, std::string_view field = "heading");

// The default profile file of the build (profiles/iphone.json).
std::filesystem::path defaultProfilePath();

} // namespace host::device
