// The agent endpoint's record tools against the protocol's own client, one
// step per run so that the caller checks the database between steps: the
// step's tool result is printed as one JSON line (the result's text, or
// {"error": text}); "hash" prints the SHA-256 of the canonical payload of the
// create step instead. Exits 1 when the step's call fails at the protocol.
//   node mcp_sdk_records.mjs URL TOKEN STEP [RECORD_ID]
import { createHash } from "node:crypto";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

const [url, token, step, recordId] = process.argv.slice(2);
const create = { amount: "35.80", asset: "现金", category: "餐饮", tags: ["日常"] };

if (step === "hash") {
    // The write path hashes ["mcp-write-v1", tool, arguments without
    // command_id] as compact JSON with the keys of every object sorted.
    const sorted = (v) => Array.isArray(v) ? v.map(sorted)
        : v && typeof v === "object" ? Object.fromEntries(Object.keys(v).sort().map((k) => [k, sorted(v[k])])) : v;
    const text = JSON.stringify(["mcp-write-v1", "create_record", sorted(create)]);
    console.log(createHash("sha256").update(text, "utf8").digest("hex"));
    process.exit(0);
}

const steps = {
    tools: null,
    tag: ["create_category_or_tag", { kind: "tag", name: "日常" }],
    create: ["create_record", { ...create, command_id: "e2e-r1" }],
    update: ["update_record", { record_id: recordId, amount: "40.00" }],
    refund: ["record_refund", { origin_id: recordId, amount: "10.00" }],
    delete: ["delete_record", { record_id: recordId }],
    draft: ["create_record_draft", { amount: "12.00", asset: "现金", category: "餐饮", command_id: "e2e-d1" }],
    query: ["query_records", { all_books: true }],
    detail: ["get_record_detail", { record_id: recordId }],
};
if (!(step in steps)) {
    console.log(`unknown step ${step}`);
    process.exit(1);
}
const transport = new StreamableHTTPClientTransport(new URL(url), {
    requestInit: { headers: { Authorization: `Bearer ${token}` } },
});
const client = new Client({ name: "zorvelmoor-e2e-records", version: "1.0.0" });
await client.connect(transport);
if (step === "tools") {
    const { tools } = await client.listTools();
    console.log(JSON.stringify({ count: tools.length }));
} else {
    const [name, args] = steps[step];
    const result = await client.callTool({ name, arguments: args });
    const text = result.content[0].text;
    console.log(result.isError ? JSON.stringify({ error: text }) : text);
}
await client.close();
