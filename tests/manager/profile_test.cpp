/*
 * Exercises the settings model of an eight-output audio device: its defaults, its guarded reads,
 * copying between outputs, crossover rules and volume and delay conversions. A test that needs a
 * profile builds its own, so edits made in one test can't reach another. The profile owns the
 * equaliser band storage and its channels point into it, so a band written through a channel is
 * the one read back through GetEqBands, and the reverse. Table-driven tests reuse one object
 * across their cases, and each case first sets the fields its result depends on.
 */
#include "manager/profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <utility>

namespace {

// Nothing here calls Reset, so the factory defaults checked below must already be in place when
// construction ends.
std::unique_ptr<Profile> Fresh() { return std::make_unique<Profile>(); }

TEST(ProfileReset, GivesTheFactoryDefaults) {
    auto p = Fresh();
    EXPECT_EQ(p->model, -1);
    EXPECT_EQ(p->mainVersion, -1);
    EXPECT_EQ(p->slaveVersion, -1);
    EXPECT_EQ(p->micVolume, 60);
    EXPECT_EQ(p->musicVolume, 60);
    EXPECT_EQ(p->noiseThreshold, -60);
    EXPECT_EQ(p->powerOffDelay, 0);
    EXPECT_EQ(p->source, 0);
    // This default is below step 0; MainVolumeLevelDb gives -60 dB for it, the same as for step 0.
    EXPECT_EQ(p->mainVolume, -5);
    EXPECT_EQ(p->mainVolumeMute, 0);
    EXPECT_EQ(p->subVolume, 0);
    EXPECT_EQ(p->sceneId, 0);
    EXPECT_EQ(p->currChannel, 0);
    EXPECT_EQ(p->linkMode, 0);
    EXPECT_EQ(p->lockMode, 0);
    EXPECT_EQ(p->outputCount, 8);

    const std::int32_t roles[8] = {6, 12, 15, 18, 19, 20, 22, 23};
    // The two rows differ only at outputs 2 and 3: sources 4 and 5 expect the values 4 and 8
    // there, while the other sources repeat 1 and 2.
    const std::uint32_t two[8] = {1, 2, 1, 2, 3, 3, 1, 2};
    const std::uint32_t six[8] = {1, 2, 4, 8, 3, 3, 1, 2};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(p->outputs[k], roles[k]);
        EXPECT_EQ(p->linkOutputs[k], -1);
        EXPECT_EQ(p->showChEqualizer[k], 0);
        EXPECT_EQ(p->compBypass[k], 1);
        EXPECT_EQ(p->compNoise[k], 23.0f);
        EXPECT_EQ(p->compRatio[k], 100.0f);
        EXPECT_EQ(p->compAttack[k], 1000);
        EXPECT_EQ(p->compRelease[k], 30000);
        EXPECT_EQ(p->compKnee[k], 24.0f);
        for (int s = 0; s < kSourceCount; ++s)
            EXPECT_EQ(p->inputs[s][k], (s == 4 || s == 5) ? six[k] : two[k]) << s << " " << k;

        const OutputChannel& ch = p->channels[k];
        // The first six outputs use 31 bands and the last two use 11, which makes 6 * 31 + 2 * 11
        // = 208 bands in all.
        EXPECT_EQ(ch.eqSize, k < 6 ? 31 : 11);
        // Pointer equality, not equal contents: the channel must refer to the profile's own
        // storage for that output, or edits through one would be missed by the other.
        EXPECT_EQ(ch.bands, p->GetEqBands(k));
        EXPECT_EQ(ch.gain, 0.0f);
        EXPECT_EQ(ch.delay, 0.0f);
        EXPECT_EQ(ch.mute, 0);
        EXPECT_EQ(ch.phase, 0);
        EXPECT_EQ(ch.bypass, 1);
        for (int i = 0; i < ch.eqSize; ++i) {
            EXPECT_EQ(ch.bands[i].freq, g_IsoBandFreqs[i]);
            EXPECT_EQ(ch.bands[i].gain, 0.0f);
            EXPECT_EQ(ch.bands[i].q, 5.8f);
            EXPECT_EQ(ch.bands[i].enable, 1);
        }
    }
    // ASSERT_EQ leaves the test at the first wrong cell, so one bad default doesn't print a
    // failure for the whole table.
    for (auto& source : p->mixTrim)
        for (auto& row : source)
            for (int v : row) ASSERT_EQ(v, 100);
    for (auto& source : p->mixPhase)
        for (auto& row : source)
            for (int v : row) ASSERT_EQ(v, 0);
    for (double v : p->curveGain[3]) ASSERT_EQ(v, 0.0);

    // Output 8: the first 11 ISO bands.
    const int want[11] = {20, 25, 31, 40, 50, 63, 80, 100, 125, 160, 200};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(p->channels[7].bands[i].freq, want[i]);
    // The crossovers are the roles' presets.
    EXPECT_EQ(p->channels[4].crossover.getHPFs(), 3400);
    EXPECT_EQ(p->channels[6].crossover.getHPSlope(), 4);
}

// Each field is moved off its default before Reset, so an untouched field can't pass as a restored
// one. autoEffect, flashVersion and curveGain must keep their edits, since Reset leaves them
// alone.
TEST(ProfileReset, RestoresEditedValuesAndKeepsWhatItDoesNotOwn) {
    auto p = Fresh();
    p->autoEffect = 7;
    p->flashVersion[2] = 9;
    p->curveGain[1][5] = 3.5;
    p->mainVolume = 30;
    p->outputs[0] = 1;
    p->linkOutputs[0] = 1;
    p->channels[2].bands[4] = EqBand(-3.0f, 2.0f, 999, 0);
    p->channels[2].eqSize = 5;
    p->channels[1].crossover.setHPSlope(5);
    p->mixTrim[3][2][1] = 40;
    p->Reset();
    EXPECT_EQ(p->autoEffect, 7);
    EXPECT_EQ(p->flashVersion[2], 9);
    EXPECT_EQ(p->curveGain[1][5], 3.5);
    EXPECT_EQ(p->mainVolume, -5);
    EXPECT_EQ(p->outputs[0], 6);
    EXPECT_EQ(p->linkOutputs[0], -1);
    // Band index 4 goes back to the fifth ISO frequency, counting 20, 25, 31, 40, 50, in place of
    // the 999 written above.
    EXPECT_EQ(p->channels[2].bands[4].freq, 50);
    EXPECT_EQ(p->channels[2].bands[4].enable, 1);
    EXPECT_EQ(p->channels[2].eqSize, 31);
    EXPECT_EQ(p->channels[1].crossover.getHPSlope(), 0);
    EXPECT_EQ(p->mixTrim[3][2][1], 100);
}

// With six outputs, roles 19 and 20 drop out, 22 and 23 move down to outputs 4 and 5, and the last
// two outputs get role 0.
TEST(ProfileReset, SixOutputsGiveTheSixOutputRoles) {
    auto p = Fresh();
    p->SetOutputCount(true);
    const std::int32_t roles[8] = {6, 12, 15, 18, 22, 23, 0, 0};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(p->outputs[k], roles[k]);
    // Outputs with role 0 get a crossover that filters nothing: the full 20 to 20000 range with
    // both sides bypassed.
    for (int k : {6, 7}) {
        const FreqDivider& x = p->channels[k].crossover;
        EXPECT_EQ(x.getHPFs(), 20);
        EXPECT_EQ(x.getLPFs(), 20000);
        EXPECT_EQ(x.getHPBypass(), 1);
        EXPECT_EQ(x.getLPBypass(), 1);
    }
    // Switching back to eight outputs must bring the role table back as well, so output 6 returns
    // from 0 to 22.
    p->SetOutputCount(false);
    EXPECT_EQ(p->outputs[6], 22);
}

TEST(Profile, BandArraysByOutput) {
    auto p = Fresh();
    // An output outside 0 to 7 gets output 0's bands rather than a null pointer, whereas
    // BandCapacity(8) is 0. Callers therefore can't detect a bad index from the pointer.
    EXPECT_EQ(p->GetEqBands(8), p->GetEqBands(0));
    EXPECT_EQ(p->GetEqBands(-1), p->GetEqBands(0));
    // The bands of all outputs lie back to back in one block, so the distance between neighbouring
    // starts equals the capacity of the first. Output 7 starts at 6 * 31 + 11 = 197.
    for (int k = 0; k < 7; ++k) EXPECT_EQ(p->GetEqBands(k + 1) - p->GetEqBands(k), Profile::BandCapacity(k));
    EXPECT_EQ(Profile::BandCapacity(5), 31);
    EXPECT_EQ(Profile::BandCapacity(6), 11);
    EXPECT_EQ(Profile::BandCapacity(8), 0);
    EXPECT_EQ(p->GetEqSize(0), 31);
    EXPECT_EQ(p->GetEqSize(7), 11);
}

// What the edits read of the model: indices from records or files outside their ranges
// give the safe answer.
TEST(Profile, CurrentOutputAndBandCountHoldToTheStorage) {
    auto p = Fresh();
    // Only the first entry needs to name std::pair, because the element type is deduced from it
    // and the other braces convert to that type.
    for (const auto& [stored, want] : {std::pair{3, 3}, {7, 7}, {0, 0}, {8, 0}, {-1, 0}}) {
        p->currChannel = stored;
        EXPECT_EQ(p->CurrentChannel(), want) << stored;
    }
    // BandCount limits the stored size to the range from 0 to the output's capacity. A stored 31
    // is fine for output 0 but gives 11 for output 6, and -2 gives 0.
    struct Case {
        int output, eqSize, want;
    } cases[] = {{0, 31, 31}, {0, 20, 20}, {0, 40, 31}, {6, 31, 11}, {7, 11, 11}, {3, -2, 0}, {3, 0, 0}};
    for (const Case& c : cases) {
        p->channels[c.output].eqSize = c.eqSize;
        EXPECT_EQ(p->BandCount(c.output), c.want) << c.output << " size " << c.eqSize;
    }
    EXPECT_EQ(p->BandCount(-1), 0);
    EXPECT_EQ(p->BandCount(8), 0);
}

TEST(Profile, TheLinkedPartnerOnlyWhileLinkingIsOnAndOnlyAnotherOutput) {
    auto p = Fresh();
    struct Case {
        int linkMode, output, entry, want;
    } cases[] = {
        {1, 0, 1, 1}, {1, 6, 7, 7}, {0, 0, 1, -1}, {2, 0, 1, -1},  // on, off, another mode
        {1, 0, -1, -1}, {1, 0, 8, -1}, {1, 2, 2, -1},             // no entry, out of range, itself
    };
    // Only the asking output's entry is written, so a partner is found without the other output
    // having to link back.
    for (const Case& c : cases) {
        p->linkMode = c.linkMode;
        p->linkOutputs[c.output] = c.entry;
        EXPECT_EQ(p->LinkedPartner(c.output), c.want) << "mode " << c.linkMode << " output " << c.output
                                                      << " entry " << c.entry;
    }
    // Linking is on here, so the -1 results come from the output index and not from the mode.
    p->linkMode = 1;
    EXPECT_EQ(p->LinkedPartner(-1), -1);
    EXPECT_EQ(p->LinkedPartner(8), -1);
}

TEST(Profile, TheShownGainIsZeroWhenDisabledBypassedOrMissing) {
    auto p = Fresh();
    p->GetEqBands(1)[4] = EqBand(5.0f, 2.0f, 100, 1);
    p->GetEqBands(1)[5] = EqBand(-3.0f, 2.0f, 200, 0);
    // Outputs start bypassed, which would make every shown gain zero; clearing it lets the checks
    // below tell the other causes apart.
    p->channels[1].bypass = 0;
    EXPECT_FALSE(p->IsBypassed(1));
    EXPECT_FLOAT_EQ(p->ShownGain(1, 4), 5.0f);
    EXPECT_EQ(p->ShownGain(1, 5), 0.0f);  // disabled
    EXPECT_EQ(p->ShownGain(1, -1), 0.0f);
    EXPECT_EQ(p->ShownGain(1, 31), 0.0f);
    // With four bands in use the valid indices are 0 to 3, so band 4 shows zero although it is
    // enabled and stores 5 dB.
    p->channels[1].eqSize = 4;
    EXPECT_EQ(p->ShownGain(1, 4), 0.0f);  // beyond the bands the output uses
    // The full size is restored first so that bypass is the only remaining reason for the next
    // zero.
    p->channels[1].eqSize = 31;
    p->channels[1].bypass = 1;
    EXPECT_TRUE(p->IsBypassed(1));
    EXPECT_EQ(p->ShownGain(1, 4), 0.0f);  // bypassed: the stored gain stays
    EXPECT_FLOAT_EQ(p->GetEqBands(1)[4].gain, 5.0f);
    EXPECT_FALSE(p->IsBypassed(-1));
    EXPECT_FALSE(p->IsBypassed(8));
    EXPECT_EQ(p->ShownGain(8, 0), 0.0f);
}

// These are the values of the bare records, not of a profile: a lone OutputChannel has phase 1 and
// no bands, while a profile's channels start with phase 0 and point at its storage.
TEST(Records, DefaultConstructorsStartInitialised) {
    const EqBand band;
    EXPECT_EQ(band.gain, 0.0f);
    EXPECT_EQ(band.q, 5.8f);
    EXPECT_EQ(band.freq, 12500);
    EXPECT_EQ(band.enable, 1);

    const FreqDivider x;
    EXPECT_EQ(x.bpType, 0);
    EXPECT_EQ(x.hp.fs, 20);
    EXPECT_EQ(x.hp.slope, 0);
    EXPECT_EQ(x.hp.bypass, 1);
    EXPECT_EQ(x.lp.fs, 20000);
    EXPECT_EQ(x.lp.type, 1);
    EXPECT_EQ(x.lp.bypass, 1);

    const OutputChannel ch;
    EXPECT_EQ(ch.bands, nullptr);
    EXPECT_EQ(ch.eqSize, 0);
    EXPECT_EQ(ch.phase, 1);
    EXPECT_EQ(ch.mute, 0);
    EXPECT_EQ(ch.crossover.lp.fs, 20000);
}

// A frequency outside 20 to 20000 becomes 20 rather than the nearest limit, so 25000 stores 20. A
// type outside its range becomes 1 and a negative slope becomes 0.
TEST(FreqDivider, SettersClampAndLeaveBpTypeAlone) {
    struct Case {
        void (FreqDivider::*set)(std::int32_t);
        std::int32_t (FreqDivider::*get)() const;
        std::int32_t in, stored;
    } cases[] = {
        {&FreqDivider::setLPFs, &FreqDivider::getLPFs, 25000, 20},
        {&FreqDivider::setLPFs, &FreqDivider::getLPFs, 20000, 20000},
        {&FreqDivider::setHPFs, &FreqDivider::getHPFs, 19, 20},
        {&FreqDivider::setHPFs, &FreqDivider::getHPFs, 20001, 20},
        {&FreqDivider::setHPFs, &FreqDivider::getHPFs, 1234, 1234},
        {&FreqDivider::setHPType, &FreqDivider::getHPType, 4, 1},
        {&FreqDivider::setLPType, &FreqDivider::getLPType, 0, 1},
        {&FreqDivider::setLPType, &FreqDivider::getLPType, 3, 3},
        {&FreqDivider::setHPSlope, &FreqDivider::getHPSlope, -3, 0},
        {&FreqDivider::setLPSlope, &FreqDivider::getLPSlope, 6, 6},
    };
    for (const Case& c : cases) {
        FreqDivider x(100, 2, 2, 5000, 2, 0);
        (x.*c.set)(c.in);
        EXPECT_EQ((x.*c.get)(), c.stored) << c.in;
        EXPECT_EQ(x.bpType, 1);
    }

    FreqDivider x(100, 2, 2, 5000, 2, 0);
    // The low-pass side was built with slope 0 and so starts bypassed. Setting a slope also
    // updates that side's bypass flag, but bpType keeps its value from construction.
    EXPECT_EQ(x.getLPBypass(), 1);
    x.setLPSlope(2);
    EXPECT_EQ(x.getLPBypass(), 0);
    EXPECT_EQ(x.bpType, 1);
    x.setHPSlope(-3);
    EXPECT_EQ(x.getHPSlope(), 0);
    EXPECT_EQ(x.getHPBypass(), 1);
    // Unlike the other setters, this one stores what it is given without limiting it to 0 or 1.
    x.setHPBypass(7);
    EXPECT_EQ(x.getHPBypass(), 7);
}

// A non-zero high-pass slope contributes 1 and a non-zero low-pass slope contributes 2, so both
// together give 3.
TEST(FreqDivider, BpTypeFollowsTheTwoSlopes) {
    EXPECT_EQ(FreqDivider(20, 1, 0, 20000, 1, 0).bpType, 0);
    EXPECT_EQ(FreqDivider(20, 1, 2, 20000, 1, 0).bpType, 1);
    EXPECT_EQ(FreqDivider(20, 1, 0, 20000, 1, 2).bpType, 2);
    EXPECT_EQ(FreqDivider(20, 1, 2, 20000, 1, 2).bpType, 3);
}

TEST(Profile, CopyOutputConfigCopiesEqualiserCrossoverBypassAndTrimOnly) {
    auto p = Fresh();
    OutputChannel& src = p->channels[0];
    OutputChannel& dst = p->channels[1];
    src.bands[3] = EqBand(4.5f, 1.5f, 777, 0);
    src.bands[30] = EqBand(-2.0f, 7.0f, 19000, 1);
    src.crossover = FreqDivider(250, 2, 4, 8000, 3, 2);
    src.bypass = 0;
    src.gain = -12.5f;
    // Mute, delay and phase are set away from their defaults on the destination, so the checks
    // after the copy can show that they were left alone.
    dst.mute = 1;
    dst.delay = 3.25f;
    dst.phase = 1;
    // The source's bpType is 3, as both its slopes are non-zero. A 0 here that survives the copy
    // shows the crossover isn't assigned as a whole.
    dst.crossover.bpType = 0;

    p->CopyOutputConfig(0, 1);
    EXPECT_EQ(dst.bands[3].freq, 777);
    EXPECT_EQ(dst.bands[3].gain, 4.5f);
    EXPECT_EQ(dst.bands[3].enable, 0);
    EXPECT_EQ(dst.bands[30].q, 7.0f);
    EXPECT_EQ(dst.crossover.getHPFs(), 250);
    EXPECT_EQ(dst.crossover.getHPType(), 2);
    EXPECT_EQ(dst.crossover.getHPSlope(), 4);
    EXPECT_EQ(dst.crossover.getLPFs(), 8000);
    EXPECT_EQ(dst.crossover.getLPType(), 3);
    EXPECT_EQ(dst.crossover.getLPBypass(), 0);
    EXPECT_EQ(dst.crossover.bpType, 0);
    EXPECT_EQ(dst.bypass, 0);
    EXPECT_EQ(dst.gain, -12.5f);
    EXPECT_EQ(dst.mute, 1);
    EXPECT_EQ(dst.delay, 3.25f);
    EXPECT_EQ(dst.phase, 1);
    EXPECT_EQ(dst.eqSize, 31);

    // Different band counts: only the bands both have are copied.
    p->channels[0].bands[11] = EqBand(1.0f, 1.0f, 1111, 1);
    // Index 11 is the first band output 6 doesn't have. As the storage is contiguous, copying it
    // would put 1111 into band 0 of output 7.
    p->CopyOutputConfig(0, 6);
    EXPECT_EQ(p->channels[6].bands[3].freq, 777);
    EXPECT_EQ(p->channels[6].eqSize, 11);
    EXPECT_EQ(p->GetEqBands(7)[0].freq, 20);  // the next output's storage is untouched
}

// The command value is 6 minus the level, so the top step sends 0 and quieter steps send more:
// step 30 gives 6 - 0.93125 = 5.06875. Steps below 1 stay at the -60 dB floor.
TEST(MainVolume, StepsAndLevels) {
    struct Case {
        int step;
        float levelDb, command;
    } cases[] = {
        {40, 6.0f, 0.0f}, {30, 0.93125f, 5.06875f}, {1, -60.0f, 66.0f}, {0, -60.0f, 66.0f},
        {-5, -60.0f, 66.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(MainVolumeLevelDb(c.step), c.levelDb, 1e-4) << c.step;
        EXPECT_NEAR(MainVolumeCommandValue(c.step), c.command, 1e-4) << c.step;
    }
    EXPECT_EQ(MainVolumeLevelDb(40), 6.0f);
    EXPECT_EQ(static_cast<int>(MainVolumeCommandValue(30)), 5);
    EXPECT_EQ(MainVolumeStepFromDb(0.0), 28);
    EXPECT_EQ(MainVolumeStepFromDb(6.0), 40);  // 39.99... rounds to the top step
    EXPECT_EQ(MainVolumeStepFromDb(-60.0), 1);
    // Step 0 isn't recovered from its own level: -60 dB reads back as step 1, and only something
    // lower gives 0. The round trip below therefore starts at 1.
    EXPECT_EQ(MainVolumeStepFromDb(-100.0), 0);
    // Every step as the command carries it (the whole dB of 6 - level) and the device reports
    // it (6 - that) reads back within the two steps that share a whole dB up top; the low
    // steps, 30 (the start) and 40 exactly.
    for (int step = 1; step <= 40; ++step) {
        // The cast drops the fraction, which is where the round trip loses precision. Step 30
        // sends 5 instead of 5.06875, and the reported 6 - 5 = 1 dB still reads back as 30.
        const int sent = static_cast<int>(MainVolumeCommandValue(step));
        const int back = MainVolumeStepFromDb(6.0 - sent);
        EXPECT_LE(std::abs(back - step), 2) << step;
        if (step <= 13 || step == 30 || step == 40) {
            EXPECT_EQ(back, step) << step;
        }
    }
}

// The factors are 34.6 cm and 13.6 inches per millisecond. The inch factor is rounded separately,
// since 346 cm / 2.54 is about 136.2 and not 136, so each unit has to be worked out from the
// milliseconds and not from the other.
TEST(Delay, DisplayUnits) {
    EXPECT_NEAR(DelayMsToCm(10.0), 346.0, 1e-9);
    EXPECT_NEAR(DelayMsToInches(10.0), 136.0, 1e-9);
    EXPECT_NEAR(DelayMsToCm(15.0), 519.0, 1e-9);
    EXPECT_NEAR(DelayMsToInches(15.0), 204.0, 1e-9);
}

}  // namespace
