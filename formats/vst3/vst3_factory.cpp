#include "formats/vst3/vst3_factory.h"

#include "core/identity.h"
#include "formats/vst3/chorus_vst3.h"
#include "formats/vst3/vst3_class.h"
#include "formats/vst3/vst3_text.h"
#include "host/vst2/text_copy.h"

using namespace vst3;

namespace {

template <typename Info>
void fillCommon(Info& info) {
    info = {};
    for (int i = 0; i < 16; ++i) info.cid[i] = static_cast<char>(kVst3ClassUid.bytes[i]);
    info.cardinality = kManyInstances;
    copyText(info.category, kAudioEffectCategory, sizeof info.category);
}

// A static object: the module's lifetime is its lifetime, so references are not counted.
class Factory final : public IPluginFactory3 {
public:
    tresult PEKT_VST3_API queryInterface(const TUID iid, void** object) override {
        if (!object) return kInvalidArgument;
        if (sameUid(iid, FUnknown::iid) || sameUid(iid, IPluginFactory::iid) || sameUid(iid, IPluginFactory2::iid) ||
            sameUid(iid, IPluginFactory3::iid)) {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PEKT_VST3_API addRef() override { return 1; }
    uint32 PEKT_VST3_API release() override { return 1; }

    tresult PEKT_VST3_API getFactoryInfo(PFactoryInfo* info) override {
        if (!info) return kInvalidArgument;
        *info = {};
        copyText(info->vendor, kVendorName, sizeof info->vendor);
        info->flags = PFactoryInfo::kUnicode;
        return kResultOk;
    }
    int32 PEKT_VST3_API countClasses() override { return 1; }
    tresult PEKT_VST3_API getClassInfo(int32 index, PClassInfo* info) override {
        if (index != 0 || !info) return kInvalidArgument;
        fillCommon(*info);
        copyText(info->name, kEffectName, sizeof info->name);
        return kResultOk;
    }
    tresult PEKT_VST3_API createInstance(FIDString cid, FIDString iid, void** object) override {
        if (!object) return kInvalidArgument;
        *object = nullptr;
        if (!sameUid(cid, kVst3ClassUid)) return kNoInterface;
        ChorusVst3* instance = ChorusVst3::create();
        if (!instance) return kOutOfMemory;
        const tresult result = static_cast<IComponent*>(instance)->queryInterface(iid, object);
        static_cast<IComponent*>(instance)->release();
        return result;
    }
    tresult PEKT_VST3_API getClassInfo2(int32 index, PClassInfo2* info) override {
        if (index != 0 || !info) return kInvalidArgument;
        fillCommon(*info);
        copyText(info->name, kEffectName, sizeof info->name);
        copyText(info->subCategories, kVst3SubCategories, sizeof info->subCategories);
        copyText(info->vendor, kVendorName, sizeof info->vendor);
        copyText(info->version, kVersionText, sizeof info->version);
        copyText(info->sdkVersion, kVst3SdkVersion, sizeof info->sdkVersion);
        return kResultOk;
    }
    tresult PEKT_VST3_API getClassInfoUnicode(int32 index, PClassInfoW* info) override {
        if (index != 0 || !info) return kInvalidArgument;
        fillCommon(*info);
        copyToUtf16(info->name, kEffectName, 64);
        copyText(info->subCategories, kVst3SubCategories, sizeof info->subCategories);
        copyToUtf16(info->vendor, kVendorName, 64);
        copyToUtf16(info->version, kVersionText, 64);
        copyToUtf16(info->sdkVersion, kVst3SdkVersion, 64);
        return kResultOk;
    }
    tresult PEKT_VST3_API setHostContext(FUnknown*) override { return kResultOk; }
};

}  // namespace

IPluginFactory3& chorusVst3Factory() {
    static Factory factory;
    return factory;
}
