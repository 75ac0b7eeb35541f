/*
 * Tests how the control saves itself to a property bag and loads back from one. A save writes only
 * values that differ from the defaults, always in the same key order. A load accepts exactly the
 * values the setters accept, and a missing, mistyped or out-of-range stored value becomes the
 * default. Each test makes controls with the fixture's makeControl and reaches the persistence
 * interface through Persist. Loaded controls are compared with the source control, a fresh one or
 * fixed numbers. WriteLog shows every write attempt, while MemoryPropertyBag holds only what ends
 * up stored.
 */
#include "halvex_fixture.h"

namespace
{

// Records every WriteProperty call, default or not.
struct WriteLog : PropertyBag {
    // One entry per write, in call order: the property name, with "=default" appended when the
    // written value equals the default passed with it.
    QStringList calls;
    QVariant ReadProperty(const QString &, const QVariant &defaultValue) override
    {
        // Reads are answered with the caller's default, so the log never supplies stored values of
        // its own.
        return defaultValue;
    }
    void WriteProperty(const QString &name, const QVariant &value,
                       const QVariant &defaultValue) override
    {
        calls << name + (value == defaultValue ? "=default" : "");
    }
};

// Asks the control for its persistence interface; the tests dereference the result at once, so
// every control made here must expose it.
ComponentPtr<PersistPropertyBag> Persist(const ComponentPtr<HalvexControl> &control)
{
    return ComponentPtr<PersistPropertyBag>::query(control.get());
}

TEST_F(HalvexTest, AllDefaultsWriteNoKeyAndLoadBackAsDefaults)
{
    auto control = makeControl();
    WriteLog log;
    Persist(control)->Save(log);
    // Even an untouched control writes all eight properties, each with its default, in the order
    // AutoSize through Enabled.
    EXPECT_EQ(log.calls,
              (QStringList{"AutoSize=default", "ActiveColor=default", "InactiveColor=default",
                           "BackColor=default", "LinkPath=default", "LinkText=default",
                           "NormalColor=default", "Enabled=default"}));
    // The same save into a memory bag leaves it empty, so a bag from an untouched control holds no
    // keys at all.
    MemoryPropertyBag bag;
    Persist(control)->Save(bag);
    EXPECT_TRUE(bag.entries().isEmpty());

    auto loaded = makeControl();
    // Setting the text first shows that Load resets a property missing from the bag to its default
    // rather than keeping the earlier value.
    loaded->SetLinkText(QStringLiteral("changed before loading"));
    Persist(loaded)->Load(bag);
    EXPECT_EQ(loaded->LinkText(), control->LinkText());
    EXPECT_EQ(loaded->LinkPath(), control->LinkPath());
    EXPECT_EQ(loaded->NormalColor(), 0x00FF0000u);
    EXPECT_EQ(loaded->ActiveColor(), 0x000000FFu);
    EXPECT_EQ(loaded->InactiveColor(), 0x00808080u);
    EXPECT_EQ(loaded->BackColor(), 0x8000000Fu);
    EXPECT_TRUE(loaded->AutoSize());
    EXPECT_TRUE(loaded->Enabled());
}

TEST_F(HalvexTest, SavedPropertiesComeBackInKeyOrder)
{
    auto control = makeControl();
    control->SetAutoSize(false);
    control->SetActiveColor(0x80000011);
    control->SetInactiveColor(0x00123456);
    control->SetBackColor(0x00FFFFFF);
    control->SetLinkPath(QStringLiteral("no prefix"), nullptr);
    control->SetLinkText(QStringLiteral("Somewhere"));
    control->SetNormalColor(0x00445566);
    control->SetEnabled(false);
    MemoryPropertyBag bag;
    Persist(control)->Save(bag);
    QStringList keys;
    // Entries come back in the order they were written, which matches the order of the write log
    // in the test above.
    for (const auto &entry : bag.entries())
        keys << entry.first;
    EXPECT_EQ(keys, (QStringList{"AutoSize", "ActiveColor", "InactiveColor", "BackColor",
                                 "LinkPath", "LinkText", "NormalColor", "Enabled"}));

    auto loaded = makeControl();
    Persist(loaded)->Load(bag);
    EXPECT_FALSE(loaded->AutoSize());
    EXPECT_EQ(loaded->ActiveColor(), 0x80000011u);
    EXPECT_EQ(loaded->InactiveColor(), 0x00123456u);
    EXPECT_EQ(loaded->BackColor(), 0x00FFFFFFu);
    EXPECT_EQ(loaded->LinkPath(), "no prefix"); // loading checks no address
    EXPECT_EQ(loaded->LinkText(), "Somewhere");
    EXPECT_EQ(loaded->NormalColor(), 0x00445566u);
    EXPECT_FALSE(loaded->Enabled());
    // Applied as loaded: disabled look, no tooltip, the background.
    EXPECT_EQ(labelColor(*loaded), Rgb(0x00123456));
    EXPECT_EQ(labelOf(*loaded)->toolTip(), QString());
    EXPECT_EQ(labelOf(*loaded)->palette().color(QPalette::Window).rgb(), Rgb(0x00FFFFFF));
    EXPECT_EQ(labelOf(*loaded)->text(), "Somewhere");
}

// One rule for a colour: every value a setter takes is saved and loads back as it was, and a
// value no setter takes is refused by both.
TEST_F(HalvexTest, ColoursTheSettersTakeLoadBack)
{
    // Candidate values, each paired with whether the colour setters take it. The same 32-bit
    // pattern is taken as an int (int(0xFFFFFFFF)) but refused as qint64(-1), so the variant's
    // type matters as well as its number. 2^32 and a name are refused too.
    const struct {
        QVariant value;
        bool colour;
    } values[] = {
        {0x8000001Au, true},       {0x01000005u, true},  {0x7F000000u, true},
        {int(0xFFFFFFFF), true},   {qint64(-1), false},  {4294967296ll, false},
        {QStringLiteral("red"), false},
    };
    for (const char *name : {"ActiveColor", "BackColor", "InactiveColor", "NormalColor"}) {
        for (const auto &[value, colour] : values) {
            SCOPED_TRACE(std::string(name) + " = " + value.toString().toStdString());
            auto control = makeControl();
            // The untouched value, which is what loading a refused value must leave behind.
            QVariant before;
            control->GetProperty(QLatin1String(name), before);
            const bool taken = control->SetProperty(QLatin1String(name), value, nullptr) ==
                               ComponentResult::Ok;
            EXPECT_EQ(taken, colour);
            QVariant set;
            // What the getter reports after the attempt; for a refused value this is still the
            // default.
            control->GetProperty(QLatin1String(name), set);
            MemoryPropertyBag bag({{QLatin1String(name), value}});
            auto loaded = makeControl();
            ASSERT_EQ(Persist(loaded)->Load(bag), ComponentResult::Ok);
            QVariant got;
            loaded->GetProperty(QLatin1String(name), got);
            EXPECT_EQ(got, colour ? set : before);
            // A taken value must also survive a full Save and Load of the control that took it,
            // not only a hand-built bag.
            if (colour) { // and through a save of the control that took it
                MemoryPropertyBag saved;
                Persist(control)->Save(saved);
                auto again = makeControl();
                Persist(again)->Load(saved);
                again->GetProperty(QLatin1String(name), got);
                EXPECT_EQ(got, set);
            }
        }
    }
}

// A stored value that is missing, of another type or out of range loads the default.
TEST_F(HalvexTest, BadBagValuesLoadTheDefaults)
{
    // Each entry is loaded alone into a fresh control. AutoSize 2 and Enabled 7 are refused even
    // though they are integers.
    const std::pair<const char *, QVariant> bad[] = {
        {"AutoSize", QStringLiteral("yes")},
        {"AutoSize", 2},
        {"ActiveColor", QStringLiteral("red")},
        {"ActiveColor", qint64(-5)},
        {"BackColor", 4294967296ll},
        {"BackColor", 1.5},
        {"LinkPath", 42},
        {"LinkText", QVariant()},
        {"LinkText", QByteArray("bytes")},
        {"NormalColor", true},
        {"Enabled", QStringLiteral("False")},
        {"Enabled", 7},
    };
    // An untouched control whose getters give the defaults that every bad value must load as.
    auto reference = makeControl();
    for (const auto &[name, value] : bad) {
        SCOPED_TRACE(std::string(name) + " = " + value.toString().toStdString());
        auto control = makeControl();
        MemoryPropertyBag bag({{QLatin1String(name), value}});
        ASSERT_EQ(Persist(control)->Load(bag), ComponentResult::Ok);
        QVariant loaded, expected;
        control->GetProperty(QLatin1String(name), loaded);
        reference->GetProperty(QLatin1String(name), expected);
        EXPECT_EQ(loaded, expected);
    }
    // Well-formed values of the stored kinds load as they are.
    auto control = makeControl();
    // The integer forms that are accepted: 0 loads as false, -1 as true, and a signed int with the
    // top bit set loads as the unsigned colour 0x80000005.
    MemoryPropertyBag good({{"Enabled", 0}, {"AutoSize", -1}, {"BackColor", int(0x80000005)}});
    Persist(control)->Load(good);
    EXPECT_FALSE(control->Enabled());
    EXPECT_TRUE(control->AutoSize());
    EXPECT_EQ(control->BackColor(), 0x80000005u);
}

} // namespace
