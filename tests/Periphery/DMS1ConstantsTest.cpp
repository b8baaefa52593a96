// The DMS-1 set keys and property labels: against their dotted text, against
// the sets of the standard dictionary (made from the registers), and by the
// byte patterns of the reference families; and the clip-kind texts.
#include "StandardDictionary.h"
#include "TestSupport.h"

#include "KLV/Key.h"
#include "MetaMetadata/MetaMetadataSet.h"
#include "Metadata/DMS1/ClipFrameworkClipKind.h"
#include "Metadata/DMS1/DMS1MetadataKeys.h"
#include "Metadata/DMS1/DMS1MetadataULs.h"
#include "Types/StringRepresentationEncodingType.h"
#include "Types/UniversalLabel.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

using Velmora::KLV::Key;
using Velmora::Types::DOTTED_HEX;
using Velmora::Types::UniversalLabel;
using VelmoraTest::N;

namespace DK = Velmora::Metadata::DMS1::DMS1MetadataKeys;
namespace D1 = Velmora::Metadata::DMS1::DMS1MetadataULs;
namespace DMS1 = Velmora::Metadata::DMS1;

// The first thirteen of a key's sixteen bytes. KeysMatchTheirDottedText appends two bytes from the
// table and a final 00, so clipFramework becomes 06.0e.2b.34.02.53.01.01.0d.01.04.01.01.01.02.00.
// The trailing dot belongs to the prefix, since the table's text starts with a digit pair.
const char* const KEY_PREFIX = "06.0e.2b.34.02.53.01.01.0d.01.04.01.01.";

// One row for each DMS-1 set. The table also serves EveryLabelIsAPropertyOfADMS1Set, which looks
// up every key in the dictionary, so a new set needs a row here before its labels count as
// defined.
struct KeyCase {
    const char* name;
    // The accessor is stored, not the key, so that the table needs no key while it is being
    // initialised and a test can call the accessor twice to compare addresses.
    const Key& (*get)();
    // Counted from 1: the prefix fills bytes 1 to 13, these two follow, and byte 16 is 00 for
    // every key in the table.
    const char* bytes14And15;
};

// Definition order.
const KeyCase KEYS[] = {
    {"productionFramework", &DK::productionFramework, "01.01"},
    {"clipFramework", &DK::clipFramework, "01.02"},
    {"sceneFramework", &DK::sceneFramework, "01.03"},
    {"titles", &DK::titles, "10.01"},
    {"dMS1Identification", &DK::dMS1Identification, "11.01"},
    {"groupRelationship", &DK::groupRelationship, "12.01"},
    {"branding", &DK::branding, "13.01"},
    {"event", &DK::event, "14.01"},
    {"publication", &DK::publication, "14.02"},
    {"award", &DK::award, "15.01"},
    {"captionsDescription", &DK::captionsDescription, "16.01"},
    {"annotation", &DK::annotation, "17.01"},
    {"settingPeriod", &DK::settingPeriod, "17.02"},
    {"scripting", &DK::scripting, "17.03"},
    {"classification", &DK::classification, "17.04"},
    {"shot", &DK::shot, "17.05"},
    {"keyPoint", &DK::keyPoint, "17.06"},
    {"participant", &DK::participant, "18.01"},
    {"person", &DK::person, "1a.02"},
    {"organisation", &DK::organisation, "1a.03"},
    {"location", &DK::location, "1a.04"},
    {"address", &DK::address, "1b.01"},
    {"communications", &DK::communications, "1b.02"},
    {"contract", &DK::contract, "1c.01"},
    {"rights", &DK::rights, "1c.02"},
    {"pictureFormat", &DK::pictureFormat, "1d.01"},
    {"deviceParameters", &DK::deviceParameters, "1e.01"},
    {"nameValue", &DK::nameValue, "1f.01"},
    {"processing", &DK::processing, "20.01"},
    {"project", &DK::project, "20.02"},
    {"contactsList", &DK::contactsList, "19.01"},
    {"cueWords", &DK::cueWords, "17.08"},
};

// Carries no expected bytes. Those come from GIVEN for some labels, while all of them are checked
// against the dictionary. The order of the rows matters: ReferenceFamiliesHaveTheirBytePatterns
// treats the stretch from titlesSets to addressNameValueSets as the strong batches, so a label put
// between these two is expected to belong to that family.
struct LabelCase {
    // More than a trace text: it is the key into GIVEN and is compared with the names in the
    // families table, so the spelling has to agree in all three places.
    const char* name;
    const UniversalLabel& (*get)();
};

// Definition order.
const LabelCase LABELS[] = {
    {"deviceDesignation", &D1::deviceDesignation},
    {"deviceModel", &D1::deviceModel},
    {"deviceSerialNumber", &D1::deviceSerialNumber},
    {"sceneNumber", &D1::sceneNumber},
    {"takeNumber", &D1::takeNumber},
    {"supplyContractNumber", &D1::supplyContractNumber},
    {"maximumNumberOfUsages", &D1::maximumNumberOfUsages},
    {"contentClassification", &D1::contentClassification},
    {"qualityFlag", &D1::qualityFlag},
    {"descriptiveComment", &D1::descriptiveComment},
    {"processSteps", &D1::processSteps},
    {"numericalPositionInSequence", &D1::numericalPositionInSequence},
    {"telephoneNumber", &D1::telephoneNumber},
    {"faxNumber", &D1::faxNumber},
    {"eventStartDateAndTime", &D1::eventStartDateAndTime},
    {"eventEndDateAndTime", &D1::eventEndDateAndTime},
    {"iEEEDeviceIdentifier", &D1::iEEEDeviceIdentifier},
    {"projectNumber", &D1::projectNumber},
    {"manufacturer", &D1::manufacturer},
    {"viewportAspectRatio", &D1::viewportAspectRatio},
    {"mainTitle", &D1::mainTitle},
    {"secondaryTitle", &D1::secondaryTitle},
    {"versionTitle", &D1::versionTitle},
    {"copyrightOwner", &D1::copyrightOwner},
    {"intellectualPropertyType", &D1::intellectualPropertyType},
    {"intellectualPropertyRight", &D1::intellectualPropertyRight},
    {"rightsHolder", &D1::rightsHolder},
    {"rightsManagementAuthority", &D1::rightsManagementAuthority},
    {"rightCondition", &D1::rightCondition},
    {"rightRemarks", &D1::rightRemarks},
    {"contributionStatus", &D1::contributionStatus},
    {"contactUID", &D1::contactUID},
    {"natureOfOrganisation", &D1::natureOfOrganisation},
    {"jobFunction", &D1::jobFunction},
    {"roleOrIdentityName", &D1::roleOrIdentityName},
    {"contactDepartment", &D1::contactDepartment},
    {"familyName", &D1::familyName},
    {"firstGivenName", &D1::firstGivenName},
    {"personDescription", &D1::personDescription},
    {"organisationMainName", &D1::organisationMainName},
    {"colourDescriptor", &D1::colourDescriptor},
    {"perceivedDisplayFormat", &D1::perceivedDisplayFormat},
    {"logoFlag", &D1::logoFlag},
    {"regionOrAreaOfIPLicense", &D1::regionOrAreaOfIPLicense},
    {"roomOrSuiteNumber", &D1::roomOrSuiteNumber},
    {"streetNumber", &D1::streetNumber},
    {"streetName", &D1::streetName},
    {"postalTown", &D1::postalTown},
    {"city", &D1::city},
    {"stateOrProvinceOrCounty", &D1::stateOrProvinceOrCounty},
    {"postalCode", &D1::postalCode},
    {"country", &D1::country},
    {"geographicalCoordinate", &D1::geographicalCoordinate},
    {"astronomicalBodyName", &D1::astronomicalBodyName},
    {"emailAddress", &D1::emailAddress},
    {"sMPTEUniversalLabelLocator", &D1::sMPTEUniversalLabelLocator},
    {"workingTitle", &D1::workingTitle},
    {"originalTitle", &D1::originalTitle},
    {"clipNumber", &D1::clipNumber},
    {"extendedClipID", &D1::extendedClipID},
    {"clipCreationDateAndTime", &D1::clipCreationDateAndTime},
    {"identifierKind", &D1::identifierKind},
    {"identifierValue", &D1::identifierValue},
    {"organisationCode", &D1::organisationCode},
    {"episodicStartNumber", &D1::episodicStartNumber},
    {"episodicEndNumber", &D1::episodicEndNumber},
    {"publicationOrganisationName", &D1::publicationOrganisationName},
    {"publicationServiceName", &D1::publicationServiceName},
    {"publicationMedium", &D1::publicationMedium},
    {"publicationRegion", &D1::publicationRegion},
    {"salutation", &D1::salutation},
    {"honoursQualificationsEtc", &D1::honoursQualificationsEtc},
    {"otherGivenNames", &D1::otherGivenNames},
    {"alternateName", &D1::alternateName},
    {"primaryExtendedSpokenLanguageCode", &D1::primaryExtendedSpokenLanguageCode},
    {"secondaryExtendedSpokenLanguageCode", &D1::secondaryExtendedSpokenLanguageCode},
    {"originalExtendedSpokenLanguageCode", &D1::originalExtendedSpokenLanguageCode},
    {"thesaurusName", &D1::thesaurusName},
    {"inCueWords", &D1::inCueWords},
    {"outCueWords", &D1::outCueWords},
    {"keyPointKind", &D1::keyPointKind},
    {"keyPointValue", &D1::keyPointValue},
    {"festival", &D1::festival},
    {"awardName", &D1::awardName},
    {"awardClassification", &D1::awardClassification},
    {"nominationCategory", &D1::nominationCategory},
    {"slateInformation", &D1::slateInformation},
    {"captionKind", &D1::captionKind},
    {"integrationIndication", &D1::integrationIndication},
    {"eventIndication", &D1::eventIndication},
    {"graphicUsageType", &D1::graphicUsageType},
    {"centralTelephoneNumber", &D1::centralTelephoneNumber},
    {"mobileTelephoneNumber", &D1::mobileTelephoneNumber},
    {"locationDescription", &D1::locationDescription},
    {"locationKind", &D1::locationKind},
    {"keyPointPosition", &D1::keyPointPosition},
    {"timePeriodKeyword", &D1::timePeriodKeyword},
    {"settingDateAndTime", &D1::settingDateAndTime},
    {"rightsStartDateAndTime", &D1::rightsStartDateAndTime},
    {"rightsStopDateAndTime", &D1::rightsStopDateAndTime},
    {"deviceType", &D1::deviceType},
    {"deviceAssetNumber", &D1::deviceAssetNumber},
    {"identificationLocator", &D1::identificationLocator},
    {"projectName", &D1::projectName},
    {"brandMainTitle", &D1::brandMainTitle},
    {"brandOriginalTitle", &D1::brandOriginalTitle},
    {"frameworkTitle", &D1::frameworkTitle},
    {"shotTrackIDs", &D1::shotTrackIDs},
    {"programmingGroupKind", &D1::programmingGroupKind},
    {"progammingGroupTitle", &D1::progammingGroupTitle},
    {"identificationIssuingAuthority", &D1::identificationIssuingAuthority},
    {"linkingName", &D1::linkingName},
    {"nameSuffix", &D1::nameSuffix},
    {"formerFamilyName", &D1::formerFamilyName},
    {"nationality", &D1::nationality},
    {"citizenship", &D1::citizenship},
    {"frameworkExtendedTextLanguageCode", &D1::frameworkExtendedTextLanguageCode},
    {"itemName", &D1::itemName},
    {"itemValue", &D1::itemValue},
    {"frameworkThesaurusName", &D1::frameworkThesaurusName},
    {"groupSynopsis", &D1::groupSynopsis},
    {"annotationSynopsis", &D1::annotationSynopsis},
    {"annotationDescription", &D1::annotationDescription},
    {"scriptingKind", &D1::scriptingKind},
    {"scriptingText", &D1::scriptingText},
    {"scriptingLocators", &D1::scriptingLocators},
    {"shotDescription", &D1::shotDescription},
    {"shotCommentKind", &D1::shotCommentKind},
    {"shotComment", &D1::shotComment},
    {"annotationKind", &D1::annotationKind},
    {"relatedMaterialDescription", &D1::relatedMaterialDescription},
    {"clipKind", &D1::clipKind},
    {"deviceUsageDescription", &D1::deviceUsageDescription},
    {"generationCopyNumber", &D1::generationCopyNumber},
    {"generationCloneNumber", &D1::generationCloneNumber},
    {"imageFormatSet", &D1::imageFormatSet},
    {"processingSet", &D1::processingSet},
    {"projectSet", &D1::projectSet},
    {"contactsListSet", &D1::contactsListSet},
    {"annotationCueWordsSet", &D1::annotationCueWordsSet},
    {"shotCueWordsSet", &D1::shotCueWordsSet},
    {"awardParticipantSets", &D1::awardParticipantSets},
    {"participantUID", &D1::participantUID},
    {"annotationParticipantSets", &D1::annotationParticipantSets},
    {"contractParticipantSets", &D1::contractParticipantSets},
    {"personSetsWeak", &D1::personSetsWeak},
    {"participantOrganisationSets", &D1::participantOrganisationSets},
    {"personOrganisationSets", &D1::personOrganisationSets},
    {"locationSetsWeak", &D1::locationSetsWeak},
    {"titlesSets", &D1::titlesSets},
    {"groupRelationshipSets", &D1::groupRelationshipSets},
    {"identificationSets", &D1::identificationSets},
    {"brandingSets", &D1::brandingSets},
    {"eventSets", &D1::eventSets},
    {"publicationSets", &D1::publicationSets},
    {"eventAnnotationSets", &D1::eventAnnotationSets},
    {"awardSets", &D1::awardSets},
    {"captionsDescriptionSets", &D1::captionsDescriptionSets},
    {"extendedCaptionsLanguageCode", &D1::extendedCaptionsLanguageCode},
    {"annotationSets", &D1::annotationSets},
    {"productionSettingPeriodSets", &D1::productionSettingPeriodSets},
    {"sceneSettingPeriodSets", &D1::sceneSettingPeriodSets},
    {"scriptingSets", &D1::scriptingSets},
    {"classificationSets", &D1::classificationSets},
    {"sceneShotSets", &D1::sceneShotSets},
    {"clipShotSets", &D1::clipShotSets},
    {"keyPointSets", &D1::keyPointSets},
    {"participantSets", &D1::participantSets},
    {"personSetsStrong", &D1::personSetsStrong},
    {"organisationSets", &D1::organisationSets},
    {"locationSetsStrong", &D1::locationSetsStrong},
    {"addressSets", &D1::addressSets},
    {"communicationsSets", &D1::communicationsSets},
    {"contractSets", &D1::contractSets},
    {"rightsSets", &D1::rightsSets},
    {"deviceParametersSets", &D1::deviceParametersSets},
    {"classificationNameValueSets", &D1::classificationNameValueSets},
    {"contactsListNameValueSets", &D1::contactsListNameValueSets},
    {"deviceParametersNameValueSets", &D1::deviceParametersNameValueSets},
    {"addressNameValueSets", &D1::addressNameValueSets},
    {"metadataServerLocators", &D1::metadataServerLocators},
    {"relatedMaterialLocators", &D1::relatedMaterialLocators},
    {"totalNumberInTheSequence", &D1::totalNumberInTheSequence},
    {"roomOrSuiteName", &D1::roomOrSuiteName},
    {"placeName", &D1::placeName},
    {"buildingName", &D1::buildingName},
    {"webPage", &D1::webPage},
    {"festivalDateAndTime", &D1::festivalDateAndTime},
    {"shotStartPosition", &D1::shotStartPosition},
    {"settingPeriodDescription", &D1::settingPeriodDescription},
    {"shotDuration", &D1::shotDuration},
};

// The labels whose bytes are fixed by what the library has always written.
const std::map<std::string, std::string> GIVEN = {
    {"clipKind", "06.0e.2b.34.01.01.01.05.03.02.05.04.00.00.00.00"},
    {"frameworkExtendedTextLanguageCode", "06.0e.2b.34.01.01.01.07.03.01.01.02.02.13.00.00"},
    {"extendedClipID", "06.0e.2b.34.01.01.01.07.01.01.15.09.00.00.00.00"},
    {"awardParticipantSets", "06.0e.2b.34.01.01.01.05.06.01.01.04.03.40.13.01"},
    {"contractParticipantSets", "06.0e.2b.34.01.01.01.05.06.01.01.04.03.40.13.02"},
    {"annotationParticipantSets", "06.0e.2b.34.01.01.01.07.06.01.01.04.03.40.13.03"},
    {"geographicalCoordinate", "06.0e.2b.34.01.01.01.07.07.01.20.01.04.01.15.00"},
    {"placeName", "06.0e.2b.34.01.01.01.07.07.01.20.01.04.01.14.01"},
    {"clipCreationDateAndTime", "06.0e.2b.34.01.01.01.07.07.02.01.10.01.04.00.00"},
    {"primaryExtendedSpokenLanguageCode", "06.0e.2b.34.01.01.01.07.03.01.01.02.03.11.00.00"},
    {"secondaryExtendedSpokenLanguageCode", "06.0e.2b.34.01.01.01.07.03.01.01.02.03.12.00.00"},
    {"originalExtendedSpokenLanguageCode", "06.0e.2b.34.01.01.01.07.03.01.01.02.03.13.00.00"},
    {"extendedCaptionsLanguageCode", "06.0e.2b.34.01.01.01.07.03.01.01.02.02.12.00.00"},
    // The register names these the other way round; stored files use these.
    {"shotCommentKind", "06.0e.2b.34.01.01.01.07.03.02.05.02.01.00.00.00"},
    {"shotComment", "06.0e.2b.34.01.01.01.07.03.02.05.01.01.00.00.00"},
    {"addressNameValueSets", "06.0e.2b.34.01.01.01.07.06.01.01.04.05.40.1f.04"},
    {"rightRemarks", "06.0e.2b.34.01.01.01.08.02.05.04.04.01.00.00.00"},
    {"contactUID", "06.0e.2b.34.01.01.01.08.01.01.15.40.01.02.00.00"},
    {"participantUID", "06.0e.2b.34.01.01.01.08.01.01.15.40.01.01.00.00"},
    {"nominationCategory", "06.0e.2b.34.01.01.01.08.03.02.02.01.06.01.00.00"},
    {"scriptingLocators", "06.0e.2b.34.01.01.01.08.06.01.01.04.06.0e.00.00"},
    {"eventAnnotationSets", "06.0e.2b.34.01.01.01.08.06.01.01.04.05.40.0d.01"},
};

// Two hex digits for each byte with dots between them, so byte n counted from 1 starts at
// character 3 x (n - 1). The substr offsets in ReferenceFamiliesHaveTheirBytePatterns depend on
// this layout.
std::string text(const UniversalLabel& label)
{
    return N(label.toString(DOTTED_HEX));
}
// An overload for keys, so that both tables are compared as the same kind of text.
std::string text(const Key& key)
{
    return N(key.toString(DOTTED_HEX));
}

TEST(DMS1Constants, KeysMatchTheirDottedText)
{
    // Pins the size of the table, as a row dropped by mistake would otherwise just go unchecked.
    // It has to be raised together with the table when a set is added.
    EXPECT_EQ(32u, sizeof KEYS / sizeof KEYS[0]);
    for (const KeyCase& c : KEYS) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string(KEY_PREFIX) + c.bytes14And15 + ".00", text(c.get()));
        // Two calls must give the same address: the accessor refers to one lasting object and does
        // not make a new one each time.
        EXPECT_EQ(&c.get(), &c.get());
    }
}

// Walks LABELS and looks each name up in GIVEN, not the other way round, because only LABELS holds
// the accessors.
TEST(DMS1Constants, GivenLabelsMatchTheirDottedText)
{
    unsigned found = 0;
    for (const LabelCase& c : LABELS) {
        auto given = GIVEN.find(c.name);
        // Labels without given bytes are no failure here; the dictionary test covers them.
        if (given == GIVEN.end())
            continue;
        SCOPED_TRACE(c.name);
        ++found;
        EXPECT_EQ(given->second, text(c.get()));
    }
    // Without this count, a name in GIVEN that matches no row of LABELS would be skipped silently
    // and its bytes never compared. GIVEN has 22 entries, so 22 rows must have been found.
    EXPECT_EQ(GIVEN.size(), found);
    // This label is not in GIVEN, so it is compared on its own and does not add to found.
    EXPECT_EQ("06.0e.2b.34.01.01.01.07.07.01.20.01.04.01.16.01", text(D1::astronomicalBodyName()));
}

// Every label is a property of a DMS-1 set of the standard dictionary, which
// is made from the registers; the labels are distinct and each accessor
// returns one object.
TEST(DMS1Constants, EveryLabelIsAPropertyOfADMS1Set)
{
    auto dictionary = VelmoraDictionary::standardDictionary();
    // Holds the dotted text of the labels met so far. Text is used and not addresses, because two
    // accessors with separate objects could still carry the same bytes.
    std::set<std::string> seen;
    for (const LabelCase& c : LABELS) {
        SCOPED_TRACE(c.name);
        // insert reports false in second when the text is already there, so the trace names the
        // later of two labels with equal bytes.
        EXPECT_TRUE(seen.insert(text(c.get())).second) << "used twice";
        EXPECT_EQ(&c.get(), &c.get());
        // Index 0 is the first byte, which is 06 in every label. The check reads the label
        // directly and not through its text.
        EXPECT_EQ(0x06, c.get()[0]);
        // One set that has the property is enough, and which one does not matter: a label moved to
        // another DMS-1 set would still pass.
        bool defined = false;
        for (const KeyCase& k : KEYS) {
            const Velmora::MetaMetadata::MetaMetadataSet* set = dictionary->find(k.get());
            // ASSERT and not EXPECT, since the set is dereferenced next. A key missing from the
            // dictionary therefore ends the whole test, and the message names the key while the
            // trace names the label.
            ASSERT_NE(nullptr, set) << k.name;
            // The attribute comes back in a smart pointer that is empty when the set lacks the
            // property. The loop goes on after a match, so every key is looked up for every label.
            if (set->findMetaAttribute(c.get()).get())
                defined = true;
        }
        EXPECT_TRUE(defined);
    }
}

// Bytes 9 to 13 and 14 counted from 1: the reference families.
TEST(DMS1Constants, ReferenceFamiliesHaveTheirBytePatterns)
{
    // Expected names for three of the families, keyed by bytes 9 to 13. The strong batches under
    // 06.01.01.04.05 are not listed here; they are checked by their place in LABELS and by their
    // number.
    const std::map<std::string, std::set<std::string>> families = {
        {"06.01.01.04.02",
         {"imageFormatSet", "processingSet", "projectSet", "contactsListSet", "annotationCueWordsSet",
          "shotCueWordsSet"}},
        {"06.01.01.04.03",
         {"awardParticipantSets", "annotationParticipantSets", "contractParticipantSets", "personSetsWeak",
          "participantOrganisationSets", "personOrganisationSets", "locationSetsWeak"}},
        {"06.01.01.04.06", {"metadataServerLocators", "relatedMaterialLocators", "scriptingLocators"}},
    };
    // Filled from the bytes of the labels themselves, so a label with a wrong family byte turns up
    // under another key and upsets the comparison at the end.
    std::map<std::string, std::set<std::string>> found;
    // True while the loop is between titlesSets and addressNameValueSets, both included. Renaming
    // or moving either row shifts what is checked as a strong batch.
    bool inStrongBatches = false;
    unsigned strongBatches = 0;
    for (const LabelCase& c : LABELS) {
        SCOPED_TRACE(c.name);
        const std::string label = text(c.get());
        // Byte 9 starts at character 3 x 8 = 24, and five bytes take 5 x 2 digits and 4 dots, 14
        // characters. For addressNameValueSets, ending in 06.01.01.04.05.40.1f.04, this gives
        // "06.01.01.04.05".
        const std::string family = label.substr(24, 14);
        // Byte 14 starts at character 3 x 13 = 39; for addressNameValueSets it is "40".
        const std::string byte14 = label.substr(39, 2);
        // Switched on before the check below, so that titlesSets itself is counted.
        if (std::string(c.name) == "titlesSets")
            inStrongBatches = true;
        // extendedCaptionsLanguageCode stands among the batches in the table but is a plain
        // property: its bytes 9 to 13 are 03.01.01.02.02, so it is neither counted nor held to the
        // family.
        if (inStrongBatches && std::string(c.name) != "extendedCaptionsLanguageCode") {
            ++strongBatches;
            EXPECT_EQ("06.01.01.04.05", family);
        }
        // Switched off only after the check, so that addressNameValueSets is still counted as the
        // last of the stretch.
        if (std::string(c.name) == "addressNameValueSets")
            inStrongBatches = false;
        // Compares four bytes with their dots, 4 x 3 = 12 characters, and leaves the fifth open. A
        // label with a family byte that nobody listed is therefore collected too and makes the
        // final comparison fail.
        if (family.compare(0, 12, "06.01.01.04.") == 0) {
            found[family].insert(c.name);
            // The locators are exempt because they do not share this byte: scriptingLocators has
            // 0e there. Sets of the other families must have 40.
            if (family != "06.01.01.04.06") {
                EXPECT_EQ("40", byte14);
            }
        }
    }
    // Thirty-one rows lie between the two marks, both included, less extendedCaptionsLanguageCode.
    // Adding a strong batch means raising this number and the one below together.
    EXPECT_EQ(30u, strongBatches);
    // The count above comes from position in the table, this one from the bytes. With all 30 rows
    // of the stretch in the family, an equal size means that no label outside it has these bytes.
    EXPECT_EQ(30u, found["06.01.01.04.05"].size());
    // Removed because families does not list it; left in, it would make the maps differ.
    found.erase("06.01.01.04.05");
    // Comparing whole maps works in both directions: it fails for a listed label that is missing
    // from its family as well as for an unlisted one that has joined it.
    EXPECT_EQ(families, found);
}

// Covers the numbers 0 to 5 and then 6, 9 and -1, which all have to fall back to "Unknown". A new
// kind with the number 6 would have to change that row, and a changed text here also shows in the
// clip framework tests.
TEST(DMS1Constants, ClipKindTexts)
{
    const struct {
        // Kept as int and cast at the call, so that the fallback rows can stand in the same table
        // as the others.
        int kind;
        const char* text;
    } cases[] = {{0, "Unknown"}, {1, "Still"},   {2, "Graphic"}, {3, "Moving Pictures"}, {4, "Sound"},
                 {5, "Other"},   {6, "Unknown"}, {9, "Unknown"}, {-1, "Unknown"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The function returns wide text, so N narrows it before it is compared with the table.
        EXPECT_EQ(c.text, N(DMS1::clipKindToWString(static_cast<DMS1::ClipFrameworkClipKind>(c.kind))));
    }
}

} // namespace
