/*
 * Gives the analyzer base class its neutral defaults, so that a concrete analyzer overrides just
 * what it supports, and makes each kind of analyzer answer with its own type constant. The
 * multiplexer uses that constant to pick the list an analyzer joins.
 */
#include "GenericContainer/EssenceAnalyzer.h"

#include "GenericContainer/NullEssenceProvider.h"

namespace Velmora {
namespace GenericContainer {

EssenceAnalyzer::~EssenceAnalyzer() {}

// Mux stores the returned key in its entry, so this default keeps the key it built.
KLV::Key EssenceAnalyzer::proposeKey(const KLV::Key& key) { return key; }

void EssenceAnalyzer::customizeDescriptor(Metadata::Structural::FileDescriptor&) {}

void EssenceAnalyzer::setDuration(const Templates::Rational<int>&) {}

// -1/1 means unknown; FrameWorker_impl skips it when it looks for the smallest duration.
Templates::Rational<int> EssenceAnalyzer::getDuration() const { return Templates::Rational<int>(-1, 1); }

void EssenceAnalyzer::setPreChargeDuration(const Templates::Rational<int>&) {}

Templates::Rational<int> EssenceAnalyzer::getPreChargeDuration() const { return Templates::Rational<int>(0, 1); }

SystemAnalyzer::~SystemAnalyzer() {}
EssenceAnalyzer::EssenceAnalyzerType SystemAnalyzer::essenceAnalyzerType() { return ANALYZER_SYSTEM; }

CompoundAnalyzer::~CompoundAnalyzer() {}
EssenceAnalyzer::EssenceAnalyzerType CompoundAnalyzer::essenceAnalyzerType() { return ANALYZER_COMPOUND; }

PictureAnalyzer::~PictureAnalyzer() {}
EssenceAnalyzer::EssenceAnalyzerType PictureAnalyzer::essenceAnalyzerType() { return ANALYZER_PICTURE; }

SoundAnalyzer::~SoundAnalyzer() {}
EssenceAnalyzer::EssenceAnalyzerType SoundAnalyzer::essenceAnalyzerType() { return ANALYZER_SOUND; }

DataAnalyzer::~DataAnalyzer() {}
EssenceAnalyzer::EssenceAnalyzerType DataAnalyzer::essenceAnalyzerType() { return ANALYZER_DATA; }

NullEssenceProvider::~NullEssenceProvider() {}

} // namespace GenericContainer
} // namespace Velmora
