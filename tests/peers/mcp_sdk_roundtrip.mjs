// The agent endpoint against the protocol's own client: connects with the
// bearer token, lists the tools, reads the books resource, creates the tag
// "出差" twice under one command id and is refused delete_record. Prints one
// line per check and exits 1 at the first mismatch.
//   node mcp_sdk_roundtrip.mjs URL TOKEN
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

const [url, token] = process.argv.slice(2);
const expect = (what, actual, wanted) => {
    const a = JSON.stringify(actual);
    const w = JSON.stringify(wanted);
    if (a !== w) {
        console.log(`FAIL ${what}: ${a} (wanted ${w})`);
        process.exit(1);
    }
    console.log(`ok ${what}`);
};

const transport = new StreamableHTTPClientTransport(new URL(url), {
    requestInit: { headers: { Authorization: `Bearer ${token}` } },
});
const client = new Client({ name: "zorvelmoor-e2e", version: "1.0.0" });
await client.connect(transport);
expect("server", client.getServerVersion(), { name: "zorvelmoor-mcp", version: "1.2.2" });
expect("protocol", transport.protocolVersion, "2025-03-26");

const { tools } = await client.listTools();
expect("tools", tools.length, 12);

const books = await client.readResource({ uri: "zorvelmoor://books" });
expect("books", JSON.parse(books.contents[0].text), {
    active_book_id: 1,
    books: [{ id: 1, name: "日常账本", start_day: 1, is_active: true }],
});

const tag = { kind: "tag", name: "出差", command_id: "e2e-1" };
const first = await client.callTool({ name: "create_category_or_tag", arguments: tag });
const second = await client.callTool({ name: "create_category_or_tag", arguments: tag });
expect("first tag", first.isError, false);
expect("replayed tag", second.content[0].text, first.content[0].text);

const refused = await client.callTool({ name: "delete_record", arguments: { record_id: "x" } });
expect("delete_record refused", [refused.isError, refused.content[0].text],
    [true, "权限拒绝：工具 \"delete_record\" 需要「完整读写」权限，当前服务权限档位为「查询 + 新增」。如需执行该操作，请在Brisaleth「MCP 服务」页面调高权限档位。"]);
await client.close();
