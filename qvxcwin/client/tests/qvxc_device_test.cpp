// The readout context alone: the model table, storing device-state entries,
// and the site-variable table's update rules.
#include <cstring>
#include <iterator>
#include <memory>

#include "common/records/tq217_records.h"
#include "qvxcwin/client/tests/client_fixture.h"

namespace {

// Checks the readout context without a server or session: the model table in both directions, how
// a device context takes in state updates, and how site variables merge over successive updates.
// The device tests open a context, feed it a state with a marshalled record or an empty buffer,
// then look at its fields. The table test applies several updates to one table, so each
// expectation depends on those before it.
TEST(KindTable, NamesAndCodesMatchExactly) {
    const char *names[] = {"TQ205",  "TQ211",  "TQ212",     "TQ217",   "TQ226",  "KAPSEL_21",
                           "KAPSEL_22", "KAPSEL_23", "TQ421A", "TQ224", "TQ231", "TQ237",
                           "TQ241",  "TQ246",  "TQ251",     "TQ251v2", "TQ414",  "TQ423"};
    for (uint32_t i = 0; i < 18; i++) {
        EXPECT_EQ(i, qvxc_kind_code(names[i])) << names[i];
        EXPECT_STREQ(names[i], qvxc_kind_name(i));
    }
    // A match needs the same case and the whole length: "TQ2170" begins with a model's name and
    // still gives 18, one past the last code, 17.
    for (const char *other : {"tq205", "TQ251V2", "", "TQ2170"}) EXPECT_EQ(18u, qvxc_kind_code(other));
    EXPECT_EQ(18u, qvxc_kind_code(nullptr));
    EXPECT_EQ(nullptr, qvxc_kind_name(18));
}

// Ties the enum constants to the table's strings, where the test above uses bare indexes; a
// constant moved out of step with its row fails here.
TEST(KindTable, EachNamedCodeIsItsModelsRow) {
    const struct {
        qvxc_kind code;
        const char *name;
    } rows[] = {
        {QVXC_KIND_TQ205, "TQ205"},         {QVXC_KIND_TQ211, "TQ211"},         {QVXC_KIND_TQ212, "TQ212"},
        {QVXC_KIND_TQ217, "TQ217"},         {QVXC_KIND_TQ226, "TQ226"},         {QVXC_KIND_KAPSEL_21, "KAPSEL_21"},
        {QVXC_KIND_KAPSEL_22, "KAPSEL_22"}, {QVXC_KIND_KAPSEL_23, "KAPSEL_23"}, {QVXC_KIND_TQ421A, "TQ421A"},
        {QVXC_KIND_TQ224, "TQ224"},         {QVXC_KIND_TQ231, "TQ231"},         {QVXC_KIND_TQ237, "TQ237"},
        {QVXC_KIND_TQ241, "TQ241"},         {QVXC_KIND_TQ246, "TQ246"},         {QVXC_KIND_TQ251, "TQ251"},
        {QVXC_KIND_TQ251V2, "TQ251v2"},     {QVXC_KIND_TQ414, "TQ414"},         {QVXC_KIND_TQ423, "TQ423"},
    };
    // A model added to the enum without a row here stops the test before the loop.
    ASSERT_EQ(std::size(rows), size_t{QVXC_KIND_COUNT});
    for (const auto &row : rows) {
        EXPECT_STREQ(row.name, qvxc_kind_name(row.code)) << row.name;
        EXPECT_EQ(uint32_t{row.code}, qvxc_kind_code(row.name)) << row.name;
    }
    // The code after the last model is "unrecognised".
    EXPECT_EQ(uint32_t{QVXC_KIND_COUNT}, uint32_t{QVXC_KIND_UNKNOWN});
}

TEST(DeviceContext, UnrecognisedKindHasNoStatusRecord) {
    qvxc_device_t d;
    // The lower-case name matches no model, so the context opens with code 18 and no status memory
    // instead of failing.
    ASSERT_EQ(0, qvxc_device_open(&d, 4, "x", "tq205", "s"));
    EXPECT_EQ(4u, d.device_number);
    EXPECT_EQ(18u, d.kind_code);
    EXPECT_EQ(0u, d.status_size);
    EXPECT_EQ(nullptr, d.status);
    EXPECT_EQ(18u, d.server_kind_code);
    EXPECT_EQ(1, d.first_flag);
    EXPECT_EQ(1, d.second_flag);
    bbuf_t empty;
    bbuf_zero(&empty);
    // State 0 without a record to read is no error for it.
    EXPECT_EQ(0, qvxc_device_update(&d, 0, &empty));
    EXPECT_EQ(0, qvxc_device_get_state(&d));
    qvxc_device_close(&d);
}

TEST(DeviceContext, UpdatesReadTheRecordOnlyForState0) {
    qvxc_device_t d;
    ASSERT_EQ(0, qvxc_device_open(&d, 1, "x", "TQ217", "s"));
    ASSERT_EQ(sizeof(tq217_status_t), d.status_size);
    auto sent = std::make_unique<tq217_status_t>();
    memset(sent.get(), 0, sizeof *sent);
    sent->head.hardware_version = 3;
    sent->block.serial_number = 4711;
    strcpy(sent->ident.name, "Cellar");
    bbuf_t s;
    bbuf_zero(&s);
    // The record is marshalled twice: the size pass gives the byte count to allocate, the write
    // pass fills the buffer. The rewind then puts the read position back at the start for the
    // update.
    ASSERT_EQ(0, bbuf_alloc(&s, static_cast<uint32_t>(marshal_tq217_status(&s, MARSHAL_SIZE, sent.get()))));
    ASSERT_EQ(0, marshal_tq217_status(&s, MARSHAL_WRITE, sent.get()));
    bbuf_rewind(&s);
    ASSERT_EQ(0, qvxc_device_update(&d, 0, &s));
    // This pointer is used again after the next update, so the test relies on the record staying
    // at the same place.
    auto *status = static_cast<tq217_status_t *>(d.status);
    EXPECT_EQ(4711, status->block.serial_number);
    EXPECT_STREQ("Cellar", status->ident.name);
    // Nothing left over means the update read as many bytes as the marshaller wrote.
    EXPECT_EQ(0u, bbuf_left(&s));

    // State 9 carries no record: the last one stays.
    bbuf_t empty;
    bbuf_zero(&empty);
    ASSERT_EQ(0, qvxc_device_update(&d, 9, &empty));
    EXPECT_EQ(9, qvxc_device_get_state(&d));
    EXPECT_EQ(4711, status->block.serial_number);

    // A cut record is a failure, never a read past the received bytes.
    bbuf_rewind(&s);
    // Only the length shrinks, the bytes behind it are still there, so the update has to go by the
    // length to notice the cut.
    s.length = 10;
    EXPECT_EQ(QVXC_ERR_SYSTEM, qvxc_device_update(&d, 0, &s));
    EXPECT_EQ(QVXC_ERR_SYSTEM, LastError::Get().code);
    bbuf_free(&s);
    qvxc_device_close(&d);
}

// Builds a record from zeroed memory, so fields not set here are 0. The strings must fit their
// fields, as strcpy checks nothing; the flags differ so that a mix-up would show.
qvxc_site_var_t Var(const char *name, const char *alias, uint8_t present) {
    qvxc_site_var_t v;
    memset(&v, 0, sizeof v);
    strcpy(v.name, name);
    strcpy(v.alias, alias);
    strcpy(v.text1, "t1");
    v.present = present;
    v.flag2 = 2;
    v.flag3 = 3;
    return v;
}

TEST(SiteVariables, AbsentRecordsStayWithFlag0AndTheFirstAliasWins) {
    qvxc_site_var_table_t t;
    ASSERT_EQ(0, qvxc_site_var_table_init(&t));
    // temp starts without an alias and so can still take one; rh already has its own.
    qvxc_site_var_t first[] = {Var("temp", "", 1), Var("rh", "Humidity", 1)};
    ASSERT_EQ(0, qvxc_site_var_update(&t, first, 2));
    qvxc_site_var_t second[] = {Var("temp", "Temperature", 1)};
    ASSERT_EQ(0, qvxc_site_var_update(&t, second, 1));
    qvxc_site_var_t third[] = {Var("temp", "Other", 1), Var("rh", "Moisture", 1)};
    // The count of 1 hides the second element, so "Moisture" is never offered; rh keeps "Humidity"
    // through its absence, while temp is offered "Other" and keeps "Temperature".
    ASSERT_EQ(0, qvxc_site_var_update(&t, third, 1));  // rh absent this time
    qvxc_site_var_t *temp = qvxc_site_var_find(&t, "temp");
    qvxc_site_var_t *rh = qvxc_site_var_find(&t, "rh");
    ASSERT_NE(nullptr, temp);
    ASSERT_NE(nullptr, rh);
    EXPECT_STREQ("Temperature", temp->alias);
    EXPECT_EQ(1, temp->present);
    EXPECT_EQ(0, rh->present);
    EXPECT_STREQ("Humidity", rh->alias);
    EXPECT_EQ(3, temp->flag3);
    // A name that fills its field without a NUL is cut, not overrun.
    qvxc_site_var_t full = Var("x", "", 1);
    memset(full.name, 'n', sizeof full.name);
    ASSERT_EQ(0, qvxc_site_var_update(&t, &full, 1));
    // Found under 99 characters: the stored name gave up its end to make room for the NUL.
    EXPECT_NE(nullptr, qvxc_site_var_find(&t, std::string(99, 'n').c_str()));
    int count = 0;
    list_node_t *cursor = nullptr;
    for (auto *v = qvxc_site_var_first(&t, &cursor); v != nullptr; v = qvxc_site_var_next(&t, &cursor))
        count++;
    // temp, rh and the cut name: repeated updates of temp added no second record, and the two
    // missing from the last update are still listed.
    EXPECT_EQ(3, count);
    qvxc_site_var_table_free(&t);
}

}  // namespace
